import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it, vi } from 'vitest';
import { HudMenu } from './HudMenu';

function setup(openUp = false) {
  const open = vi.fn();
  const remove = vi.fn();
  const view = render(
    <div>
      <p>outside</p>
      <HudMenu
        openUp={openUp}
        items={[
          { label: 'Open folder', onSelect: open, icon: <svg data-testid="folder" /> },
          { divider: true },
          { label: 'Uninstall', onSelect: remove, danger: true },
        ]}
      />
    </div>,
  );
  const trigger = screen.getByRole('button', { name: 'Ouvrir le menu' });
  const root = view.container.querySelector('.hud-menu')!;
  return { open, remove, trigger, root, view };
}

it('renders items, divider and classes', () => {
  const { root } = setup(true);
  expect(root.className).toBe('hud-menu hud-menu--up');
  const items = screen.getAllByRole('menuitem', { hidden: true });
  expect(items.map((item) => item.className)).toEqual(['hud-menu__item', 'hud-menu__item hud-menu__item--danger']);
  expect(items[0].firstElementChild).toBe(screen.getByTestId('folder'));
  expect(root.querySelector('.hud-menu__divider')).not.toBeNull();
});

it('toggles from the trigger, closes on choice, outside click and Escape', () => {
  const { trigger, root, open } = setup();
  expect(trigger).toHaveAttribute('aria-haspopup', 'menu');
  expect(trigger).toHaveAttribute('aria-expanded', 'false');

  fireEvent.click(trigger);
  expect(root).toHaveClass('is-open');
  expect(trigger).toHaveAttribute('aria-expanded', 'true');
  fireEvent.click(screen.getByRole('menuitem', { name: 'Open folder' }));
  expect(open).toHaveBeenCalledTimes(1);
  expect(root).not.toHaveClass('is-open');

  fireEvent.click(trigger);
  fireEvent.click(screen.getByText('outside'));
  expect(root).not.toHaveClass('is-open');

  fireEvent.click(trigger);
  fireEvent.keyDown(document, { key: 'Escape' });
  expect(root).not.toHaveClass('is-open');

  fireEvent.click(trigger);
  fireEvent.click(trigger);
  expect(root).not.toHaveClass('is-open');
});

it('removes its document listeners when removed', () => {
  const added = vi.spyOn(document, 'addEventListener');
  const removed = vi.spyOn(document, 'removeEventListener');
  const { view } = setup();
  const mine = added.mock.calls.filter(([type]) => type === 'click' || type === 'keydown');
  view.unmount();
  for (const [type, listener] of mine) expect(removed).toHaveBeenCalledWith(type, listener);
  vi.restoreAllMocks();
});

it('from the keyboard: opens onto an item, the arrows wrap, Escape and a choice give the focus back', async () => {
  const user = userEvent.setup();
  const { trigger, root, remove } = setup();
  const focusedLabel = () => document.activeElement?.textContent;
  trigger.focus();
  await user.keyboard('{Enter}');
  expect(root).toHaveClass('is-open');
  expect(focusedLabel()).toBe('Open folder');
  await user.keyboard('{ArrowDown}');
  expect(focusedLabel()).toBe('Uninstall');
  await user.keyboard('{ArrowDown}');
  expect(focusedLabel()).toBe('Open folder');
  await user.keyboard('{ArrowUp}{Escape}');
  expect(root).not.toHaveClass('is-open');
  expect(document.activeElement).toBe(trigger);
  await user.keyboard('{ArrowUp}');
  expect(focusedLabel()).toBe('Uninstall');
  await user.keyboard('{Enter}');
  expect(remove).toHaveBeenCalledTimes(1);
  expect(root).not.toHaveClass('is-open');
  expect(document.activeElement).toBe(trigger);
});
