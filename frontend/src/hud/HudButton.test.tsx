import { fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { HudButton } from './HudButton';

it.each([
  [{}, 'hud-btn', null],
  [{ iconOnly: true, className: 'extra' }, 'hud-btn hud-btn--icon extra', null],
  [{ variant: 'danger' as const }, 'hud-btn hud-btn--danger', null],
  [{ variant: 'ghost' as const, selected: true }, 'hud-btn hud-btn--ghost', null],
  [{ variant: 'select' as const }, 'hud-btn hud-btn--select', 'false'],
  [{ variant: 'select' as const, selected: true, className: 'x' }, 'hud-btn hud-btn--select is-selected x', 'true'],
  [{ variant: 'warn' as const, selected: true }, 'hud-btn hud-btn--warn', null],
])('classes and pressed state for %j', (props, classes, pressed) => {
  render(<HudButton {...props}>GO</HudButton>);
  const button = screen.getByRole('button');
  expect(button.className).toBe(classes);
  expect(button.getAttribute('aria-pressed')).toBe(pressed);
  expect(button).toHaveAttribute('type', 'button');
});

it('puts the icon first and the label in its own span', () => {
  render(<HudButton icon={<svg data-testid="icon" />}>Launch</HudButton>);
  const button = screen.getByRole('button', { name: 'Launch' });
  expect(button.firstElementChild).toBe(screen.getByTestId('icon'));
  expect(button.lastElementChild?.tagName).toBe('SPAN');
  render(<HudButton iconOnly icon={<svg />} aria-label="Only" />);
  expect(screen.getByRole('button', { name: 'Only' }).querySelector('span')).toBeNull();
});

it.each([
  ['a mouse click gives up the focus', 1, false],
  ['Enter or Space (a click with no count) keeps it', 0, true],
])('calls onClick with the event; %s', (_, detail, keeps) => {
  const onClick = vi.fn();
  render(
    <HudButton onClick={onClick} aria-haspopup="menu" disabled={false}>
      GO
    </HudButton>,
  );
  const button = screen.getByRole('button');
  button.focus();
  fireEvent.click(button, { detail });
  expect(onClick).toHaveBeenCalledWith(expect.objectContaining({ type: 'click' }));
  expect(document.activeElement === button).toBe(keeps);
  expect(button).toHaveAttribute('aria-haspopup', 'menu');
});
