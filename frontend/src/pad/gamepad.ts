// Reading controllers through the Gamepad API: the standard mapping's buttons and left stick become
// presses of a few actions, with the stick's dead zone and a repeat while a direction is held.
//
// The pads are read once per frame, and only while one is connected and the window is shown and
// focused: with no pad, or the player away, nothing runs.

import type { Direction } from './spatial';

export type PadAction =
  Direction | 'activate' | 'back' | 'home' | 'previousPage' | 'nextPage' | 'previousTab' | 'nextTab';

/** Buttons of the standard mapping, by index. */
const BUTTON_ACTIONS: ReadonlyArray<[number, PadAction]> = [
  [0, 'activate'], // A
  [1, 'back'], // B
  [4, 'previousPage'], // left shoulder
  [5, 'nextPage'], // right shoulder
  [6, 'previousTab'], // left trigger
  [7, 'nextTab'], // right trigger
  [9, 'home'], // Start
  [12, 'up'],
  [13, 'down'],
  [14, 'left'],
  [15, 'right'],
];

const DIRECTIONS: ReadonlySet<PadAction> = new Set(['up', 'down', 'left', 'right']);

/** Stick travel below which it counts as centred. */
export const DEAD_ZONE = 0.5;
/** A held direction repeats after this long, then at every REPEAT_EVERY_MS. */
export const FIRST_REPEAT_MS = 400;
export const REPEAT_EVERY_MS = 100;

/** Which actions a pad's state holds down: its buttons, and its left stick as directions. */
export function heldActions(pad: Pick<Gamepad, 'buttons' | 'axes'>): Set<PadAction> {
  const held = new Set<PadAction>();
  for (const [index, action] of BUTTON_ACTIONS) {
    const button = pad.buttons[index];
    if (button && (button.pressed || button.value > 0.5)) held.add(action);
  }
  const [x = 0, y = 0] = pad.axes;
  // The stick points one way only: along its larger travel.
  if (Math.max(Math.abs(x), Math.abs(y)) >= DEAD_ZONE) {
    if (Math.abs(x) >= Math.abs(y)) held.add(x < 0 ? 'left' : 'right');
    else held.add(y < 0 ? 'up' : 'down');
  }
  return held;
}

/**
 * Turns the held actions of successive reads into presses: one when an action goes down, and for
 * a direction held on, repeats after FIRST_REPEAT_MS then every REPEAT_EVERY_MS.
 */
export class PressTracker {
  private readonly since = new Map<PadAction, { down: number; next: number }>();

  /** The presses of this read; `released` gets the actions let go since the last one. */
  update(held: Set<PadAction>, now: number, released: PadAction[] = []): PadAction[] {
    const pressed: PadAction[] = [];
    for (const action of held) {
      const timing = this.since.get(action);
      if (!timing) {
        this.since.set(action, { down: now, next: now + FIRST_REPEAT_MS });
        pressed.push(action);
      } else if (DIRECTIONS.has(action) && now >= timing.next) {
        timing.next = now + REPEAT_EVERY_MS;
        pressed.push(action);
      }
    }
    for (const action of [...this.since.keys()]) {
      if (held.has(action)) continue;
      this.since.delete(action);
      released.push(action);
    }
    return pressed;
  }
}

/** The pads connected now; the API can leave holes (null) where one was unplugged. */
function connectedPads(): Gamepad[] {
  const pads = typeof navigator.getGamepads === 'function' ? navigator.getGamepads() : [];
  return [...pads].filter((pad): pad is Gamepad => pad !== null && pad.connected);
}

/**
 * Reads the pads while one is connected and the window is shown and focused, and hands every press
 * to `onPress` and every release to `onRelease`. Returns the function that stops reading.
 */
export function readPads(onPress: (action: PadAction) => void, onRelease: (action: PadAction) => void): () => void {
  const tracker = new PressTracker();
  let frame: number | null = null;
  let stopped = false;

  const read = () => {
    frame = null;
    const pads = connectedPads();
    // Several pads act as one: what any of them holds is held.
    const held = new Set<PadAction>();
    for (const pad of pads) for (const action of heldActions(pad)) held.add(action);
    const released: PadAction[] = [];
    for (const action of tracker.update(held, performance.now(), released)) onPress(action);
    for (const action of released) onRelease(action);
    schedule();
  };

  const schedule = () => {
    const wanted =
      !stopped && document.visibilityState === 'visible' && document.hasFocus() && connectedPads().length > 0;
    if (wanted && frame === null) frame = requestAnimationFrame(read);
    // The tracker keeps what was held: a button still down when the player comes back is not
    // pressed a second time.
    if (!wanted && frame !== null) {
      cancelAnimationFrame(frame);
      frame = null;
    }
  };

  const events: Array<[EventTarget, string]> = [
    [window, 'gamepadconnected'],
    [window, 'gamepaddisconnected'],
    [window, 'focus'],
    [window, 'blur'],
    [document, 'visibilitychange'],
  ];
  for (const [target, name] of events) target.addEventListener(name, schedule);
  schedule();
  return () => {
    stopped = true;
    schedule();
    for (const [target, name] of events) target.removeEventListener(name, schedule);
  };
}
