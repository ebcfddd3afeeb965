// The one place that says whether the page may move, and how much. Every endless animation asks it:
// the canvas background, the logo's halo (on the background's clock), the tagline's timer, the
// runner, and the CSS animations through the root's `data-motion` and `data-motion-level`.
//
// The page is awake while its window is shown and has the focus, and either long work is on screen
// (a blocking overlay with progress) or the player gave input less than REST_AFTER_MS ago. Coming
// back to the window and the end of long work count as input, so nothing falls still under a
// player who has just looked. How much moves while awake is the stricter of the player's setting
// and the system's reduced-motion preference.
import { useSyncExternalStore } from 'react';
import { STORAGE_KEYS, readStored, writeStored } from '../bridge/storage';

export type MotionLevel = 'full' | 'reduced' | 'off';

/** From the most to the least motion. */
export const MOTION_LEVELS: readonly MotionLevel[] = ['full', 'reduced', 'off'];

/** Without input for this long, the page comes to rest. */
export const REST_AFTER_MS = 60_000;

export const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

export interface MotionFacts {
  visible: boolean;
  focused: boolean;
  /** ms since the last input, return to the window or end of long work. */
  quietFor: number;
  /** Long work shows its blocking overlay. */
  longWork: boolean;
  /** The system asks for reduced motion. */
  systemReduced: boolean;
  /** The player's choice in the settings. */
  setting: MotionLevel;
}

export interface Motion {
  /** Endless animations run and timers that repaint tick. */
  awake: boolean;
  level: MotionLevel;
}

/** An unknown or missing stored value reads as full motion. */
export function parseMotionLevel(stored: string | null): MotionLevel {
  return MOTION_LEVELS.find((level) => level === stored) ?? 'full';
}

export function stricterLevel(a: MotionLevel, b: MotionLevel): MotionLevel {
  return MOTION_LEVELS[Math.max(MOTION_LEVELS.indexOf(a), MOTION_LEVELS.indexOf(b))];
}

export function motionVerdict(facts: MotionFacts): Motion {
  const level = stricterLevel(facts.setting, facts.systemReduced ? 'reduced' : 'full');
  const awake = facts.visible && facts.focused && (facts.longWork || facts.quietFor < REST_AFTER_MS);
  return { awake, level };
}

/** The background moves only at full motion; otherwise it shows one still frame. */
export function backgroundMoves(motion: Motion): boolean {
  return motion.awake && motion.level === 'full';
}

export function readMotionSetting(): MotionLevel {
  return parseMotionLevel(readStored(STORAGE_KEYS.motion));
}

// ---------------------------------------------------------------------------------------------
// The owner: runs while anything watches, with one set of window listeners for the whole page.

const INPUT_EVENTS = ['pointermove', 'pointerdown', 'wheel', 'keydown'] as const;
// Capture on the window: the first to hear a key, before an overlay that holds the keyboard.
const INPUT_OPTIONS: AddEventListenerOptions = { capture: true, passive: true };

interface Running {
  visible: boolean;
  focused: boolean;
  lastInput: number;
  /** Armed only while the page could come to rest; input never re-arms it (see `onTimer`). */
  timer: ReturnType<typeof setTimeout> | null;
  query: MediaQueryList | null;
}

let running: Running | null = null;
const listeners = new Set<() => void>();
let longWork = 0;
let setting: MotionLevel = 'full';
let motion: Motion = { awake: true, level: 'full' };

const now = () => performance.now();
const windowVisible = () => document.visibilityState !== 'hidden';
const windowFocused = () => document.hasFocus();
const reducedQuery = () => (typeof window.matchMedia === 'function' ? window.matchMedia(REDUCED_MOTION_QUERY) : null);

/** The same object while the verdict is the same, so watchers and React see no change. */
function keep(next: Motion): Motion {
  return next.awake === motion.awake && next.level === motion.level ? motion : next;
}

function writeRoot(current: Motion) {
  const root = document.documentElement;
  root.dataset.motion = current.awake ? 'moving' : 'still';
  root.dataset.motionLevel = current.level;
}

function update() {
  const state = running;
  if (!state) return;
  const facts: MotionFacts = {
    visible: state.visible,
    focused: state.focused,
    quietFor: now() - state.lastInput,
    longWork: longWork > 0,
    systemReduced: state.query?.matches ?? false,
    setting,
  };
  const next = keep(motionVerdict(facts));
  const canRest = next.awake && facts.visible && facts.focused && !facts.longWork;
  if (!canRest && state.timer !== null) {
    clearTimeout(state.timer);
    state.timer = null;
  } else if (canRest && state.timer === null) {
    state.timer = setTimeout(onTimer, Math.max(0, REST_AFTER_MS - facts.quietFor));
  }
  if (next === motion) return;
  motion = next;
  writeRoot(motion);
  notify();
}

function notify() {
  listeners.forEach((listener) => listener());
}

// Input only notes its time; the timer, when it fires, looks at how long the page has been quiet and
// either rests it or waits out the rest. A moving pointer thus costs one clock reading per event.
function onTimer() {
  if (running) running.timer = null;
  update();
}

function onInput() {
  const state = running;
  if (!state) return;
  state.lastInput = now();
  if (!motion.awake && state.visible && state.focused) update();
}

function onWindowChange() {
  const state = running;
  if (!state) return;
  const wasIn = state.visible && state.focused;
  state.visible = windowVisible();
  state.focused = windowFocused();
  if (!wasIn && state.visible && state.focused) state.lastInput = now();
  update();
}

function start() {
  const state: Running = {
    visible: windowVisible(),
    focused: windowFocused(),
    lastInput: now(),
    timer: null,
    query: reducedQuery(),
  };
  running = state;
  setting = readMotionSetting();
  INPUT_EVENTS.forEach((name) => window.addEventListener(name, onInput, INPUT_OPTIONS));
  document.addEventListener('visibilitychange', onWindowChange);
  window.addEventListener('focus', onWindowChange);
  window.addEventListener('blur', onWindowChange);
  state.query?.addEventListener('change', update);
  update();
  writeRoot(motion);
}

function stop() {
  const state = running;
  if (!state) return;
  running = null;
  if (state.timer !== null) clearTimeout(state.timer);
  INPUT_EVENTS.forEach((name) => window.removeEventListener(name, onInput, INPUT_OPTIONS));
  document.removeEventListener('visibilitychange', onWindowChange);
  window.removeEventListener('focus', onWindowChange);
  window.removeEventListener('blur', onWindowChange);
  state.query?.removeEventListener('change', update);
  delete document.documentElement.dataset.motion;
  delete document.documentElement.dataset.motionLevel;
}

/** Calls `listener` after every change of the verdict or the setting; the first one starts the owner. */
function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (listeners.size === 1) start();
  return () => {
    if (!listeners.delete(listener)) return;
    if (listeners.size === 0) stop();
  };
}

/** The verdict now. Before anything watches, it reads the window as it is, without a rest. */
export function currentMotion(): Motion {
  if (running) return motion;
  // Kept, so that asking twice gives the same object.
  motion = keep(
    motionVerdict({
      visible: windowVisible(),
      focused: windowFocused(),
      quietFor: 0,
      longWork: longWork > 0,
      systemReduced: reducedQuery()?.matches ?? false,
      setting: readMotionSetting(),
    }),
  );
  return motion;
}

/** Calls `onChange` with each new verdict. Returns the function that stops watching. */
export function watchMotion(onChange: (motion: Motion) => void): () => void {
  let last = currentMotion();
  const unsubscribe = subscribe(() => {
    if (motion === last) return;
    last = motion;
    onChange(motion);
  });
  // Starting may have found the page otherwise than read before it.
  if (motion !== last) {
    last = motion;
    onChange(motion);
  }
  return unsubscribe;
}

/** Keeps the owner running — its listeners and the root's attributes — until the returned function is called. */
export function ownMotion(): () => void {
  return subscribe(() => {});
}

/** Input that is no DOM event (a gamepad whose state changed) wakes the page like a key. */
export function noteInput(): void {
  onInput();
}

/** Long work is on screen until the returned function is called: the page does not come to rest. */
export function holdLongWork(): () => void {
  longWork += 1;
  update();
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    longWork -= 1;
    // The player gets the whole quiet time to read how the work ended.
    if (longWork === 0 && running) running.lastInput = now();
    update();
  };
}

export function setMotionSetting(level: MotionLevel): void {
  // Applies for this session even when storage refuses it.
  writeStored(STORAGE_KEYS.motion, level);
  const changed = level !== setting;
  setting = level;
  if (!running || !changed) return;
  const before = motion;
  update();
  // The verdict may stay (the system already reduces motion); the settings row still follows.
  if (motion === before) notify();
}

/** The verdict, drawn again when it changes. */
export function useMotion(): Motion {
  return useSyncExternalStore(subscribe, currentMotion);
}

/** The player's setting and the function that stores a new one. */
export function useMotionSetting(): [MotionLevel, (level: MotionLevel) => void] {
  const level = useSyncExternalStore(subscribe, () => (running ? setting : readMotionSetting()));
  return [level, setMotionSetting];
}
