// Moving the focus by direction: from the focused control to the nearest one that way, among the
// controls the player can reach now (those of the open dialog while one is open).
//
// The geometry is a few lines over the controls' boxes, kept here rather than taken from a library:
// the packages that do this either want every control wrapped in their own component, or take over
// the arrow keys for the whole page, which the tabs, sliders and text fields need for themselves.

export type Direction = 'up' | 'down' | 'left' | 'right';

const FOCUSABLE = 'button, [href], input, select, textarea, [tabindex]';

/** Where the focus may go: the open list the focus is in, else the open dialog on top, else the page. */
export function navigationScope(from: Element | null = document.activeElement): ParentNode {
  const list = from?.closest('[role="listbox"]');
  if (list) return list;
  const dialogs = [...document.querySelectorAll('[role="dialog"][aria-modal="true"]')].filter(isShown);
  return dialogs.at(-1) ?? document.body;
}

function isShown(element: Element): boolean {
  if (element.closest('[inert], [aria-hidden="true"]')) return false;
  const style = getComputedStyle(element);
  return style.visibility !== 'hidden' && style.display !== 'none' && element.getClientRects().length > 0;
}

/** The controls of `scope` the focus can go to, in document order. */
export function focusableIn(scope: ParentNode): HTMLElement[] {
  return [...scope.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      !(element instanceof HTMLInputElement && element.type === 'hidden') &&
      isShown(element),
  );
}

/** The box the player sees: a visually hidden input (a switch's) is drawn by its label. */
export function visibleBox(element: Element): DOMRect {
  const box = element.getBoundingClientRect();
  if (box.width > 2 && box.height > 2) return box;
  return element.closest('label')?.getBoundingClientRect() ?? box;
}

interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/**
 * How far `to` lies from `from` going `direction`, or null when it does not lie that way. The gap
 * along the way counts once, the offset across it twice: the next row down beats a closer control
 * off to the side.
 */
export function distanceTowards(from: Box, to: Box, direction: Direction): number | null {
  const vertical = direction === 'up' || direction === 'down';
  const [nearEdge, farEdge] =
    direction === 'down'
      ? [from.bottom, to.top]
      : direction === 'up'
        ? [-from.top, -to.bottom]
        : direction === 'right'
          ? [from.right, to.left]
          : [-from.left, -to.right];
  // Wholly beyond the near edge, give or take a pixel of borders meeting.
  if (farEdge < nearEdge - 1) return null;
  const along = Math.max(0, farEdge - nearEdge);
  const [a0, a1, b0, b1] = vertical
    ? [from.left, from.right, to.left, to.right]
    : [from.top, from.bottom, to.top, to.bottom];
  const across = Math.max(0, Math.max(a0, b0) - Math.min(a1, b1));
  // Among controls in line, the one whose middle is nearest the middle of the way.
  const centres = Math.abs((a0 + a1) / 2 - (b0 + b1) / 2);
  return along + 2 * across + centres / 100;
}

/** The control the focus goes to from `from`, or null when nothing lies that way. */
export function nextInDirection(from: Element, direction: Direction, candidates: HTMLElement[]): HTMLElement | null {
  const origin = visibleBox(from);
  let best: HTMLElement | null = null;
  let bestDistance = Infinity;
  for (const candidate of candidates) {
    if (candidate === from || candidate.contains(from)) continue;
    const distance = distanceTowards(origin, visibleBox(candidate), direction);
    if (distance !== null && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

/** The element that has the focus, or null when none does (the document's body). */
export function focusedElement(): HTMLElement | null {
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

/** Focuses `element` with its focus ring showing, and brings it into view within its scroller. */
export function focusWithRing(element: HTMLElement): void {
  element.focus({ preventScroll: true, focusVisible: true } as FocusOptions);
  element.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
}

/**
 * Moves the focus one control `direction`. With nothing focused in reach, the first press only
 * shows where the focus is: on the first control of the part marked as where to start (a page's
 * main actions), else on the current page's button, else on the first control in reach.
 * Returns whether the focus moved.
 */
export function moveFocus(direction: Direction): boolean {
  const scope = navigationScope();
  const candidates = focusableIn(scope);
  const current = focusedElement();
  const target =
    current && scope.contains(current)
      ? nextInDirection(current, direction, candidates)
      : (candidates.find((element) => element.closest('[data-focus-start]')) ??
        candidates.find((element) => element.getAttribute('aria-current') === 'page') ??
        candidates[0] ??
        null);
  if (!target) return false;
  focusWithRing(target);
  return true;
}
