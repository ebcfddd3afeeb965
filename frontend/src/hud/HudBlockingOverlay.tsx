import { useEffect, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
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
  children,
}: HudBlockingOverlayProps) {
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!blockKeys) return;
    const controls = () => [...(box.current?.querySelectorAll<HTMLElement>(FOCUSABLE) ?? [])];
    // A focused button behind the overlay would still answer Enter or Space.
    const first = controls()[0];
    if (first) first.focus();
    else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();

    const hold = (event: KeyboardEvent) => {
      const inBox = event.target instanceof Node && box.current?.contains(event.target) === true;
      if (inBox && event.key !== 'Tab') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.type !== 'keydown' || event.key !== 'Tab') return;
      const list = controls();
      if (list.length === 0) return;
      const at = list.indexOf(document.activeElement as HTMLElement);
      const step = event.shiftKey ? -1 : 1;
      list[(at + step + list.length) % list.length].focus();
    };
    // A key for a control in the box does its work there (Enter or Space on a button) and stops.
    const stop = (event: KeyboardEvent) => event.stopPropagation();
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
    // The box's controls change with its role (progress, then an error with its button).
  }, [blockKeys, boxRole]);

  return createPortal(
    <div className={`hud-blocking-overlay ${name}-overlay`} role="presentation">
      <div
        ref={box}
        className={`hud-blocking-overlay__box ${name}-box`}
        role={boxRole === 'alert' ? 'alert' : undefined}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
