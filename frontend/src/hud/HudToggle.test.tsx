import { fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { HudToggle } from './HudToggle';

it('uncontrolled: starts from defaultChecked, flips and reports', () => {
  const onChange = vi.fn();
  const { container } = render(<HudToggle defaultChecked onLabel="ON" offLabel="OFF" onChange={onChange} />);
  const box = screen.getByRole('switch');
  expect(box).toBeChecked();
  expect(container.querySelector('.hud-toggle__status')).toHaveTextContent('ON');
  fireEvent.click(box);
  expect(box).not.toBeChecked();
  expect(onChange).toHaveBeenCalledWith(false);
  expect(container.querySelector('.hud-toggle__status')).toHaveTextContent('OFF');
});

it('controlled: reports but shows what the caller passes', () => {
  const onChange = vi.fn();
  const view = render(<HudToggle checked={false} onChange={onChange} />);
  fireEvent.click(screen.getByRole('switch'));
  expect(onChange).toHaveBeenCalledWith(true);
  expect(screen.getByRole('switch')).not.toBeChecked();
  view.rerender(<HudToggle checked onChange={onChange} />);
  expect(screen.getByRole('switch')).toBeChecked();
});

it('leaves the status out when its text is empty, and passes other properties to the checkbox', () => {
  const { container } = render(<HudToggle onLabel="ON" offLabel="" disabled aria-label="Auto" />);
  expect(container.querySelector('.hud-toggle__status')).toBeNull();
  expect(screen.getByRole('switch', { name: 'Auto' })).toBeDisabled();
});
