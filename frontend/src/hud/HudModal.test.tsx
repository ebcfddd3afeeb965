import { fireEvent, render, screen } from '@testing-library/react';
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
