import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { holdFocus } from './focusTrap';
import './HudBlockingOverlay.css';

export interface HudBlockingOverlayProps {
  /** Names the overlay `<name>-overlay` and its box `<name>-box`. */
  name: string;
  /**
   * "progress" while something runs: no live region of its own, since the progress changes many
   * times a second and the page's one live region says it at a pace a listener can follow;
   * "alert" for an error the player must read, said at once.
   */
  boxRole?: 'progress' | 'alert';
  /**
   * Hold the keyboard too: a key reaches only the focused control inside the box and goes no
   * further (Tab moves among the box's controls); everything else, the page's and the window's
   * shortcuts included, sees no key at all.
   */
  blockKeys?: boolean;
  /** Escape calls it, for a box the player may close (an error with its button). */
  onDismiss?: () => void;
  /** Takes the focus when the overlay goes if the control that had it before can no longer have it. */
  returnFocus?: () => HTMLElement | null;
  children: ReactNode;
}

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

/**
 * A box in the middle of a dark layer over the whole window, above the title bar. It is drawn into
 * the document body: a page's own stacking level would otherwise keep it under the title bar.
 */
export function HudBlockingOverlay({
  name,
  boxRole = 'progress',
  blockKeys = false,
  onDismiss,
  returnFocus,
  children,
}: HudBlockingOverlayProps) {
  const box = useRef<HTMLDivElement>(null);
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;
  const returnFocusRef = useRef(returnFocus);
  returnFocusRef.current = returnFocus;
  const controls = () => [...(box.current?.querySelectorAll<HTMLElement>(FOCUSABLE) ?? [])];

  // Nothing behind the overlay can take the focus while it shows (a focused button there would still
  // answer Enter or Space): the box's first control has it, or the box itself.
  useEffect(() => {
    if (!box.current) return;
    return holdFocus(box.current, {
      initialFocus: () => controls()[0] ?? box.current,
      fallback: () => returnFocusRef.current?.(),
    });
  }, []);

  // The box's controls change with its role (progress, then an error with its button).
  const firstRole = useRef(boxRole);
  useEffect(() => {
    if (boxRole === firstRole.current) return;
    firstRole.current = boxRole;
    controls()[0]?.focus();
  }, [boxRole]);

  useEffect(() => {
    const hold = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && dismissRef.current) {
        event.preventDefault();
        event.stopImmediatePropagation();
        if (event.type === 'keydown') dismissRef.current();
        return;
      }
      if (!blockKeys) return;
      // The box itself, focused when it has no control, is no control either.
      const target = event.target instanceof Node && event.target !== box.current ? event.target : null;
      const inBox = target !== null && box.current?.contains(target) === true;
      if (inBox && event.key !== 'Tab') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      // Tab is held back from the page's listeners like any other key, so it is moved here, within
      // the box, rather than by the focus trap.
      if (event.type !== 'keydown' || event.key !== 'Tab') return;
      const list = controls();
      if (list.length === 0) return;
      const at = list.indexOf(document.activeElement as HTMLElement);
      const step = event.shiftKey ? -1 : 1;
      list[(at + step + list.length) % list.length].focus();
    };
    // A key for a control in the box does its work there (Enter or Space on a button) and stops.
    const stop = (event: KeyboardEvent) => {
      if (blockKeys) event.stopPropagation();
    };
    const element = box.current;
    window.addEventListener('keydown', hold, true);
    window.addEventListener('keyup', hold, true);
    element?.addEventListener('keydown', stop);
    element?.addEventListener('keyup', stop);
    return () => {
      window.removeEventListener('keydown', hold, true);
      window.removeEventListener('keyup', hold, true);
      element?.removeEventListener('keydown', stop);
      element?.removeEventListener('keyup', stop);
    };
  }, [blockKeys]);

  return createPortal(
    <div className={`hud-blocking-overlay ${name}-overlay`} role="presentation">
      <div
        ref={box}
        className={`hud-blocking-overlay__box ${name}-box`}
        role={boxRole === 'alert' ? 'alert' : undefined}
        tabIndex={-1}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
