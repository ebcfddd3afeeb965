import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { HudModal } from './HudModal';

describe('confirmation dialog', () => {
  it('renders into the body with its name, eyebrow and default French labels', () => {
    const { container } = render(
      <HudModal open title="Uninstall?" eyebrow="// ATTENTION">
        Files go.
      </HudModal>,
    );
    expect(container).toBeEmptyDOMElement();
    const dialog = screen.getByRole('dialog', { name: 'Uninstall?' });
    expect(dialog.parentElement).toHaveClass('hud-modal-backdrop', 'is-open');
    expect(dialog.parentElement?.parentElement).toBe(document.body);
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    expect(screen.getByRole('heading', { level: 2 })).toHaveAttribute('id', 'hud-modal-title');
    expect(dialog.querySelector('.hud-captionbar.hud-modal__eyebrow')).toHaveTextContent('// ATTENTION');
    const actions = [...dialog.querySelectorAll('.hud-modal__actions .hud-btn')];
    expect(actions.map((button) => [button.textContent, button.className])).toEqual([
      ['ANNULER', 'hud-btn hud-btn--ghost'],
      ['CONFIRMER', 'hud-btn'],
    ]);
  });

  it('Escape and a backdrop click cancel once each; a click inside does not; confirming does not close', () => {
    const onCancel = vi.fn();
    const onConfirm = vi.fn();
    render(
      <HudModal open title="T" onCancel={onCancel} onConfirm={onConfirm} confirmLabel="GO" confirmVariant="danger">
        <p>body</p>
      </HudModal>,
    );
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onCancel).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('body'));
    expect(onCancel).toHaveBeenCalledTimes(1);
    fireEvent.click(document.querySelector('.hud-modal-backdrop')!);
    expect(onCancel).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByRole('button', { name: 'GO' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('button', { name: 'GO' })).toHaveClass('hud-btn--danger');
    expect(screen.getByRole('dialog')).toBeInTheDocument();
  });

  it('stays in the document while closed, ignores Escape, and drops the key listener on closing', () => {
    const onCancel = vi.fn();
    const removed = vi.spyOn(document, 'removeEventListener');
    const view = render(<HudModal open title="T" onCancel={onCancel} />);
    view.rerender(<HudModal open={false} title="T" onCancel={onCancel} />);
    expect(removed).toHaveBeenCalledWith('keydown', expect.any(Function));
    fireEvent.keyDown(document, { key: 'Escape' });
    fireEvent.click(document.querySelector('.hud-modal-backdrop')!);
    expect(onCancel).not.toHaveBeenCalled();
    expect(document.querySelector('.hud-modal-backdrop')).not.toHaveClass('is-open');
    expect(screen.queryByRole('dialog')).toBeNull(); // hidden from the accessibility tree
    removed.mockRestore();
  });
});

describe('close dialog', () => {
  it('has a close button and dismisses through onClose', () => {
    const onClose = vi.fn();
    render(
      <HudModal open variant="close" title="Member" size="wide" onClose={onClose}>
        text
      </HudModal>,
    );
    const dialog = screen.getByRole('dialog', { name: 'Member' });
    expect(dialog).toHaveClass('hud-modal', 'hud-modal--wide');
    expect(dialog.querySelector('.hud-modal__body')).toHaveClass('hud-modal__body--with-close');
    expect(dialog.querySelector('.hud-modal__actions')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

it('two dialogs in the page never share the title id', () => {
  render(
    <>
      <HudModal open={false} title="Closed" />
      <HudModal open title="Open" />
    </>,
  );
  expect(document.querySelectorAll('#hud-modal-title')).toHaveLength(1);
  expect(screen.getByRole('dialog', { name: 'Open' })).toBeInTheDocument();
});

describe('keyboard', () => {
  /** A page with a control that opens the dialog, and another one, behind it. */
  function Page({ open, opener = true }: { open: boolean; opener?: boolean }) {
    return (
      <>
        <main>
          {opener && <button type="button">open</button>}
          <button type="button">elsewhere</button>
        </main>
        <HudModal
          open={open}
          title="Install"
          returnFocus={() => screen.queryByRole('button', { name: 'elsewhere', hidden: true })}
        >
          <input aria-label="folder" />
        </HudModal>
      </>
    );
  }

  it('takes the focus in, wraps Tab and Shift+Tab within, and makes the page behind inert', async () => {
    const user = userEvent.setup();
    const view = render(<Page open={false} />);
    screen.getByRole('button', { name: 'open' }).focus();
    view.rerender(<Page open />);
    const [field, cancel, confirm] = [
      screen.getByRole('textbox', { name: 'folder' }),
      screen.getByRole('button', { name: 'ANNULER' }),
      screen.getByRole('button', { name: 'CONFIRMER' }),
    ];
    expect(document.activeElement).toBe(field);
    expect(view.container).toHaveAttribute('inert');

    const visited: (Element | null)[] = [];
    for (let press = 0; press < 4; press++) {
      await user.tab();
      visited.push(document.activeElement);
    }
    expect(visited).toEqual([cancel, confirm, field, cancel]);
    await user.tab({ shift: true });
    await user.tab({ shift: true });
    expect(document.activeElement).toBe(confirm);

    view.rerender(<Page open={false} />);
    expect(view.container).not.toHaveAttribute('inert');
  });

  it.each<[string, (opener: HTMLElement) => void, { opener?: boolean }, string]>([
    ['the control that opened it', () => {}, {}, 'open'],
    ['the fallback when that control is gone', () => {}, { opener: false }, 'elsewhere'],
    [
      'the fallback when that control was disabled meanwhile',
      (opener) => opener.setAttribute('disabled', ''),
      {},
      'elsewhere',
    ],
  ])('closing gives the focus back to %s', (_, meanwhile, closed, expected) => {
    const view = render(<Page open={false} />);
    const opener = screen.getByRole('button', { name: 'open' });
    opener.focus();
    view.rerender(<Page open />);
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'folder' }));
    meanwhile(opener);
    view.rerender(<Page open={false} {...closed} />);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: expected }));
  });

  it('puts a body that scrolls in the Tab order, so the arrows can scroll it', () => {
    const tall = vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockReturnValue(900);
    const high = vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(300);
    try {
      render(
        <HudModal open variant="close" title="Notes">
          long notes
        </HudModal>,
      );
      expect(screen.getByText('long notes').closest('.hud-modal__body')).toHaveAttribute('tabindex', '0');
    } finally {
      tall.mockRestore();
      high.mockRestore();
    }
  });
});
