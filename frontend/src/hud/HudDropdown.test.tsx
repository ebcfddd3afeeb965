import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, onTestFinished, vi } from 'vitest';
import { HudDropdown } from './HudDropdown';

const options = [
  { value: 'fr', label: 'Français' },
  { value: 'en', label: 'English' },
  { value: 'it', label: 'Italiano' },
];

it('shows the matching option, or the first with nothing selected when none matches', () => {
  const view = render(<HudDropdown options={options} value="en" />);
  expect(screen.getByRole('button', { name: 'Sélection English' })).toHaveTextContent('English');
  expect(screen.getByRole('option', { name: 'English', hidden: true })).toHaveClass('is-selected');
  view.rerender(<HudDropdown options={options} value="de" />);
  expect(screen.getByRole('button', { name: 'Sélection Français' })).toHaveTextContent('Français');
  expect(
    screen.getAllByRole('option', { hidden: true }).filter((option) => option.getAttribute('aria-selected') === 'true'),
  ).toEqual([]);
});

it('opens from the trigger, reports a choice and closes; keeps no value of its own', () => {
  const onChange = vi.fn();
  const { container } = render(<HudDropdown options={options} value="fr" onChange={onChange} ariaLabel="Language" />);
  // The field's name, then the value it shows.
  const trigger = screen.getByRole('button', { name: 'Language Français' });
  expect(trigger).toHaveAttribute('aria-haspopup', 'listbox');
  fireEvent.click(trigger);
  expect(container.firstElementChild).toHaveClass('hud-dropdown', 'is-open');
  expect(trigger).toHaveAttribute('aria-expanded', 'true');
  fireEvent.click(screen.getByRole('option', { name: 'Italiano' }));
  expect(onChange).toHaveBeenCalledWith('it');
  expect(container.firstElementChild).not.toHaveClass('is-open');
  expect(trigger).toHaveTextContent('Français'); // the caller passes the new value back
});

it('closes on an outside click and on Escape', () => {
  const { container } = render(
    <>
      <span>elsewhere</span>
      <HudDropdown options={options} value="fr" />
    </>,
  );
  const root = container.querySelector('.hud-dropdown')!;
  fireEvent.click(screen.getByRole('button', { name: 'Sélection Français' }));
  fireEvent.click(screen.getByText('elsewhere'));
  expect(root).not.toHaveClass('is-open');
  fireEvent.click(screen.getByRole('button', { name: 'Sélection Français' }));
  fireEvent.keyDown(document, { key: 'Escape' });
  expect(root).not.toHaveClass('is-open');
});

it('disabled: marked and cannot open', () => {
  const { container } = render(<HudDropdown options={options} value="fr" disabled />);
  expect(container.firstElementChild).toHaveClass('is-disabled');
  expect(screen.getByRole('button', { name: 'Sélection Français' })).toBeDisabled();
});

it('removes its document listeners when removed', () => {
  const removed = vi.spyOn(document, 'removeEventListener');
  const view = render(<HudDropdown options={options} />);
  view.unmount();
  expect(removed.mock.calls.map(([type]) => type)).toEqual(expect.arrayContaining(['click', 'keydown']));
  removed.mockRestore();
});

describe('keyboard', () => {
  it.each([
    ['en', '{ArrowRight}', 'it'],
    ['en', '{ArrowLeft}', 'fr'],
    ['it', '{ArrowRight}', null], // the last choice: it stays
    ['fr', '{ArrowLeft}', null],
    ['none', '{ArrowRight}', 'fr'],
  ])('from %s, %s on the closed list chooses %s', async (value, key, chosen) => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<HudDropdown options={options} value={value} onChange={onChange} ariaLabel="Language" />);
    const trigger = screen.getByRole('button', { name: /^Language/ });
    trigger.focus();
    await user.keyboard(key);
    expect(onChange.mock.calls).toEqual(chosen === null ? [] : [[chosen]]);
    expect(trigger).toHaveAttribute('aria-expanded', 'false');
    expect(document.activeElement).toBe(trigger);
  });

  it('the arrows open onto the current choice and move, stopping at the ends; Enter chooses and gives the focus back', async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    const { container } = render(<HudDropdown options={options} value="en" onChange={onChange} ariaLabel="Language" />);
    const trigger = screen.getByRole('button', { name: /^Language/ });
    const focusedLabel = () => document.activeElement?.textContent;
    trigger.focus();
    await user.keyboard('{ArrowDown}');
    expect(container.firstElementChild).toHaveClass('is-open');
    expect(focusedLabel()).toBe('English');
    await user.keyboard('{ArrowDown}{ArrowDown}');
    expect(focusedLabel()).toBe('Italiano');
    await user.keyboard('{Home}');
    expect(focusedLabel()).toBe('Français');
    await user.keyboard('{ArrowUp}');
    expect(focusedLabel()).toBe('Français');
    await user.keyboard('{End}{Enter}');
    expect(onChange).toHaveBeenCalledWith('it');
    expect(container.firstElementChild).not.toHaveClass('is-open');
    expect(document.activeElement).toBe(trigger);
    // Enter on the trigger opens it the same way.
    await user.keyboard('{Enter}');
    expect(focusedLabel()).toBe('English');
  });

  it('Escape closes the list only and gives the focus back; Tab leaves the list, closed, for the next control', async () => {
    const user = userEvent.setup();
    const onEscape = vi.fn((event: KeyboardEvent) => event.key);
    document.addEventListener('keydown', onEscape);
    onTestFinished(() => document.removeEventListener('keydown', onEscape));
    const { container } = render(
      <>
        <HudDropdown options={options} value="fr" ariaLabel="Language" />
        <button type="button">next</button>
      </>,
    );
    const root = container.querySelector('.hud-dropdown')!;
    const trigger = screen.getByRole('button', { name: /^Language/ });
    trigger.focus();
    await user.keyboard('{ArrowDown}{Escape}');
    expect(root).not.toHaveClass('is-open');
    expect(document.activeElement).toBe(trigger);
    expect(onEscape.mock.results.map((result) => result.value)).not.toContain('Escape'); // a dialog around it stays open
    await user.keyboard('{ArrowDown}{ArrowDown}');
    await user.tab();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'next' }));
    expect(root).not.toHaveClass('is-open');
  });
});
