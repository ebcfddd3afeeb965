import { createFocusTrap } from 'focus-trap';

export interface HoldFocusOptions {
  /** Takes the focus first; by default the layer's first control, or the layer itself without one. */
  initialFocus?: () => HTMLElement | null | undefined;
  /** Takes the focus back on release when the control that had it is gone, disabled or hidden. */
  fallback?: () => HTMLElement | null | undefined;
}

/** Whether `element` can take the focus back: still in the page, enabled, shown and not inert. */
export function canTakeFocus(element: Element | null | undefined): element is HTMLElement | SVGElement {
  if (!(element instanceof HTMLElement || element instanceof SVGElement)) return false;
  if (!element.isConnected || element === element.ownerDocument.body) return false;
  if ((element as HTMLButtonElement).disabled === true || element.closest('[inert]')) return false;
  return element.checkVisibility?.({ visibilityProperty: true }) ?? true;
}

/**
 * Keeps the keyboard inside `layer` (a dialog or an overlay) until the returned function is called:
 * Tab and Shift+Tab wrap within it and everything else in the document is made inert, so neither
 * keys nor a screen reader reach what lies behind. The layer itself must be focusable (tabindex -1)
 * for when it holds no control. On release the focus goes back to the control that had it, or to
 * `fallback` when that one can no longer take it. Escape and clicks are left to the caller.
 */
export function holdFocus(layer: HTMLElement, options: HoldFocusOptions = {}): () => void {
  const trap = createFocusTrap(layer, {
    isolateSubtrees: 'inert',
    escapeDeactivates: false,
    allowOutsideClick: true,
    fallbackFocus: layer,
    initialFocus: () => options.initialFocus?.() ?? undefined,
    setReturnFocus: (previous) => (canTakeFocus(previous) ? previous : (options.fallback?.() ?? previous)),
    // Moved at once: the layer appears from a click (Enter included), whose key events are over by
    // then, and on release the page has already drawn what replaces it.
    delayInitialFocus: false,
    delayReturnFocus: false,
    // The view's own answer to "is it drawn", which knows the page's styles.
    tabbableOptions: { displayCheck: 'full-native' },
  });
  trap.activate();
  return () => {
    trap.deactivate();
  };
}
