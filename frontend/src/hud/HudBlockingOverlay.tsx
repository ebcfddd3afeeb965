import { useEffect, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import './HudBlockingOverlay.css';

export interface HudBlockingOverlayProps {
  /** Names the overlay `<name>-overlay` and its box `<name>-box`. */
  name: string;
  /** "status" while something runs, "alert" for an error the player must read. */
  boxRole?: 'status' | 'alert';
  /** Hold back the keyboard too: no focus change, no key reaches the page or the window's shortcuts. */
  blockKeys?: boolean;
  children: ReactNode;
}

const swallow = (event: KeyboardEvent) => {
  event.preventDefault();
  event.stopImmediatePropagation();
};

/**
 * A box in the middle of a dark layer over the whole window, above the title bar. It is drawn into
 * the document body: a page's own stacking level would otherwise keep it under the title bar.
 */
export function HudBlockingOverlay({
  name,
  boxRole = 'status',
  blockKeys = false,
  children,
}: HudBlockingOverlayProps) {
  useEffect(() => {
    if (!blockKeys) return;
    // A focused button behind the overlay would still answer Enter or Space.
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    window.addEventListener('keydown', swallow, true);
    window.addEventListener('keyup', swallow, true);
    return () => {
      window.removeEventListener('keydown', swallow, true);
      window.removeEventListener('keyup', swallow, true);
    };
  }, [blockKeys]);

  return createPortal(
    <div className={`hud-blocking-overlay ${name}-overlay`} role="presentation">
      <div className={`hud-blocking-overlay__box ${name}-box`} role={boxRole}>
        {children}
      </div>
    </div>,
    document.body,
  );
}
