// The controller drives the window as the keys do: directions move the focus one control, A
// activates, B steps back or closes what is open, Start goes home, the shoulders switch pages and the
// triggers switch tabs. The arrow keys move the focus the same way where no control uses them.
//
// A handheld's own input layer often sends a key for every pad press as well: a press and a key of
// the same meaning within PAIR_WINDOW_MS count once.

import { useSyncExternalStore } from 'react';
import { noteInput } from '../motion/motion';
import { readPads, type PadAction } from './gamepad';
import { focusWithRing, focusedElement, moveFocus, navigationScope, type Direction } from './spatial';

export const PAIR_WINDOW_MS = 50;

export interface PadNavigationHandlers {
  goHome(): void;
  /** The next (+1) or previous (-1) page of the sidebar. */
  switchPage(step: 1 | -1): void;
}

type Meaning = Direction | 'activate' | 'back';
type Source = 'pad' | 'key';

const ARROWS: Record<Direction, string> = { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight' };
const KEY_MEANINGS: Record<string, Meaning> = {
  ArrowUp: 'up',
  ArrowDown: 'down',
  ArrowLeft: 'left',
  ArrowRight: 'right',
  Enter: 'activate',
  ' ': 'activate',
  Escape: 'back',
};
/** The keys the runner reads, for the pad's presses while it is open. */
const RUNNER_KEYS: Partial<Record<PadAction, string>> = {
  activate: ' ',
  up: 'ArrowUp',
  down: 'ArrowDown',
  back: 'Escape',
};

// Whether the player is using a pad now: from a pad press until the mouse or keyboard is used.
let padInUse = false;
const inUseListeners = new Set<() => void>();

function setPadInUse(value: boolean): void {
  if (padInUse === value) return;
  padInUse = value;
  for (const listener of inUseListeners) listener();
}

/** True while the player drives the window with a pad. */
export function usePadInUse(): boolean {
  return useSyncExternalStore(
    (listener) => {
      inUseListeners.add(listener);
      return () => inUseListeners.delete(listener);
    },
    () => padInUse,
  );
}

function runnerOpen(): boolean {
  return document.querySelector('.easter-egg-overlay') !== null;
}

/** Controls that use the arrow keys themselves, natively. */
function usesArrows(element: Element | null): boolean {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable || element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) {
    return true;
  }
  return (
    element instanceof HTMLInputElement && !['button', 'checkbox', 'radio', 'submit', 'reset'].includes(element.type)
  );
}

/** A dialog, an open list, the runner or long work's overlay: page switches wait until it is gone. */
function somethingOpen(): boolean {
  return (
    navigationScope() !== document.body ||
    document.querySelector('[aria-expanded="true"], .hud-blocking-overlay') !== null ||
    runnerOpen()
  );
}

const OPEN_LISTS = '[role="listbox"], [role="menu"]';

/**
 * Scrolls a focused box whose text runs past its height (long release notes) by most of a view,
 * while there is more that way. Returns whether it scrolled.
 */
function scrollOn(box: HTMLElement, direction: 'up' | 'down'): boolean {
  // Only a box that scrolls its content: a control whose parts overflow it (a slider's thumb) does not.
  if (!/auto|scroll/.test(getComputedStyle(box).overflowY)) return false;
  const room = direction === 'down' ? box.scrollHeight - box.clientHeight - box.scrollTop : box.scrollTop;
  if (room < 1) return false;
  const step = Math.min(room, Math.max(40, box.clientHeight * 0.6));
  box.scrollTop += direction === 'down' ? step : -step;
  return true;
}

/** One step of a slider, as the arrow key would, with the events a player's change gives. */
function stepSlider(slider: HTMLInputElement, direction: 'left' | 'right'): void {
  if (direction === 'right') slider.stepUp();
  else slider.stepDown();
  slider.dispatchEvent(new Event('input', { bubbles: true }));
  slider.dispatchEvent(new Event('change', { bubbles: true }));
}

/** The selected tab of the tab list in reach, moved one tab along. */
function switchTab(step: 1 | -1): void {
  const tabs = [...navigationScope().querySelectorAll<HTMLElement>('[role="tab"]')];
  const current = tabs.findIndex((tab) => tab.getAttribute('aria-selected') === 'true');
  if (current < 0) return;
  const next = tabs[(current + step + tabs.length) % tabs.length];
  next.click();
  focusWithRing(next);
}

/**
 * Reads the pads and the arrow keys for the whole page's life. Returns the function that stops.
 */
export function ownPadNavigation(handlers: PadNavigationHandlers): () => void {
  // The last press acted on, by meaning: a press of the other source within the window is its twin.
  const lastActed = new Map<Meaning, { source: Source; at: number }>();
  const isTwin = (meaning: Meaning, source: Source): boolean => {
    const now = performance.now();
    const last = lastActed.get(meaning);
    if (last && last.source !== source && now - last.at <= PAIR_WINDOW_MS) return true;
    lastActed.set(meaning, { source, at: now });
    return false;
  };
  // Key events the pad sends on its own behalf, which the key listeners leave to it.
  const sentByPad = new WeakSet<Event>();
  const sendKey = (target: EventTarget, type: 'keydown' | 'keyup', key: string): KeyboardEvent => {
    const event = new KeyboardEvent(type, { key, code: key === ' ' ? 'Space' : key, bubbles: true, cancelable: true });
    sentByPad.add(event);
    target.dispatchEvent(event);
    return event;
  };

  const onPadPress = (action: PadAction) => {
    noteInput();
    setPadInUse(true);
    const meaning = action in ARROWS || action === 'activate' || action === 'back' ? (action as Meaning) : null;
    if (meaning && isTwin(meaning, 'pad')) return;
    if (runnerOpen()) {
      const key = RUNNER_KEYS[action];
      if (key) sendKey(window, 'keydown', key);
      return;
    }
    const current = focusedElement();
    switch (action) {
      case 'up':
      case 'down':
      case 'left':
      case 'right': {
        if (
          current instanceof HTMLInputElement &&
          current.type === 'range' &&
          (action === 'left' || action === 'right')
        ) {
          stepSlider(current, action);
          return;
        }
        // Left and right go to the control first (tabs switch, a drop-down steps its choice), and so
        // does every direction inside an open list or menu. Up and down elsewhere move the focus: on
        // a closed drop-down they would open it, and one press should move one row.
        const toControl = action === 'left' || action === 'right' || current?.closest(OPEN_LISTS) != null;
        if (current && toControl && sendKey(current, 'keydown', ARROWS[action]).defaultPrevented) return;
        if (current && (action === 'up' || action === 'down') && scrollOn(current, action)) return;
        moveFocus(action);
        return;
      }
      case 'activate':
        if (current && navigationScope().contains(current)) current.click();
        else moveFocus('down'); // nothing in reach has the focus: show where it is first
        return;
      case 'back': {
        const open = somethingOpen();
        sendKey(current ?? document.body, 'keydown', 'Escape');
        if (!open) handlers.goHome();
        return;
      }
      case 'home':
        if (!somethingOpen()) handlers.goHome();
        return;
      case 'previousPage':
      case 'nextPage':
        if (!somethingOpen()) handlers.switchPage(action === 'nextPage' ? 1 : -1);
        return;
      case 'previousTab':
      case 'nextTab':
        switchTab(action === 'nextTab' ? 1 : -1);
        return;
    }
  };
  const onPadRelease = (action: PadAction) => {
    const key = RUNNER_KEYS[action];
    if (key && runnerOpen()) sendKey(window, 'keyup', key);
  };

  // Before anyone else sees a key: the twin of a pad press goes no further.
  const dropTwins = (event: KeyboardEvent) => {
    if (sentByPad.has(event)) return;
    const meaning = KEY_MEANINGS[event.key];
    if (meaning && !event.repeat && isTwin(meaning, 'key')) {
      event.preventDefault();
      event.stopImmediatePropagation();
      return;
    }
    setPadInUse(false);
  };
  // After every control had its turn: an arrow nobody used moves the focus.
  const arrowsMoveFocus = (event: KeyboardEvent) => {
    if (sentByPad.has(event) || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
    const direction = KEY_MEANINGS[event.key];
    if (!direction || !(direction in ARROWS) || runnerOpen() || usesArrows(event.target as Element)) return;
    if (moveFocus(direction as Direction)) event.preventDefault();
  };
  const pointerUsed = (event: Event) => {
    // The engine sends moves of its own when the page scrolls under a still pointer.
    const { movementX, movementY } = event as MouseEvent;
    if (event.type === 'pointermove' && !movementX && !movementY) return;
    setPadInUse(false);
  };

  const stopPads = readPads(onPadPress, onPadRelease);
  window.addEventListener('keydown', dropTwins, true);
  window.addEventListener('keydown', arrowsMoveFocus);
  window.addEventListener('pointerdown', pointerUsed, true);
  window.addEventListener('pointermove', pointerUsed, true);
  window.addEventListener('wheel', pointerUsed, true);
  return () => {
    stopPads();
    window.removeEventListener('keydown', dropTwins, true);
    window.removeEventListener('keydown', arrowsMoveFocus);
    window.removeEventListener('pointerdown', pointerUsed, true);
    window.removeEventListener('pointermove', pointerUsed, true);
    window.removeEventListener('wheel', pointerUsed, true);
    setPadInUse(false);
  };
}
