import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { HudBlockingOverlay } from './HudBlockingOverlay';

/** A page with the control that started the work, one that was inert already, and the overlay. */
function Page({ shown, starter = true, control = false }: { shown: boolean; starter?: boolean; control?: boolean }) {
  return (
    <>
      <div data-testid="page">
        {starter && <button type="button">start</button>}
        <button type="button">home</button>
      </div>
      <div data-testid="asleep" inert>
        <button type="button">asleep</button>
      </div>
      {shown && (
        <HudBlockingOverlay
          name="work"
          blockKeys
          returnFocus={() => screen.queryByRole('button', { name: 'home', hidden: true })}
        >
          {control ? <button type="button">cancel</button> : 'working'}
        </HudBlockingOverlay>
      )}
    </>
  );
}

const box = () => document.querySelector<HTMLElement>('.work-box');

describe('while it shows', () => {
  it.each([
    ['its first control', true, () => screen.getByRole('button', { name: 'cancel' })],
    ['the box itself without one', false, box],
  ])('the focus is on %s and everything behind is inert', (_, control, holder) => {
    const view = render(<Page shown={false} />);
    screen.getByRole('button', { name: 'start' }).focus();
    view.rerender(<Page shown control={control} />);
    expect(document.activeElement).toBe(holder());
    expect(screen.getByTestId('page').closest('[inert]')).not.toBeNull();
    expect(box()!.closest('[inert]')).toBeNull();
  });
});

describe('when it goes', () => {
  it.each([
    ['the control that started the work', true, 'start'],
    ['the fallback when that control is gone', false, 'home'],
  ])('the focus goes back to %s and the page is live again', (_, starter, expected) => {
    const view = render(<Page shown={false} />);
    screen.getByRole('button', { name: 'start' }).focus();
    view.rerender(<Page shown />);
    view.rerender(<Page shown={false} starter={starter} />);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: expected }));
    expect(screen.getByTestId('page').closest('[inert]')).toBeNull();
    // What was inert before the overlay stays so.
    expect(screen.getByTestId('asleep')).toHaveAttribute('inert');
  });
});

describe('Escape', () => {
  it('closes a box that can be dismissed, and reaches nothing else', () => {
    const onDismiss = vi.fn();
    const seen = vi.fn();
    window.addEventListener('keydown', seen);
    try {
      const view = render(
        <HudBlockingOverlay name="work" blockKeys onDismiss={onDismiss}>
          <button type="button">cancel</button>
        </HudBlockingOverlay>,
      );
      expect(fireEvent.keyDown(document.activeElement!, { key: 'Escape' })).toBe(false);
      expect(onDismiss).toHaveBeenCalledTimes(1);
      view.rerender(
        <HudBlockingOverlay name="work" blockKeys>
          <button type="button">cancel</button>
        </HudBlockingOverlay>,
      );
      fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
      expect(onDismiss).toHaveBeenCalledTimes(1);
      expect(seen).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener('keydown', seen);
    }
  });
});
