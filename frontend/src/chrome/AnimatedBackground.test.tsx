import { useRef } from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MIN_OVERLAY_MS, useBlockingOperation } from '../operation/useBlockingOperation';
import { AnimatedBackground } from './AnimatedBackground';
import { DRAW_INTERVAL_MS, FIRST_FRAME_MS, SCENE_EVERY_DRAWINGS, haloAt, setHaloProperties } from './background';
import { REST_AFTER_MS, noteInput } from '../motion/motion';
import { stubReducedMotion, type ReducedMotionStub } from '../motion/reducedMotionStub';

// The overlay's operation listens for progress from the back end; here nothing ever comes.
vi.mock('../bridge/shell', () => ({ subscribeEvent: () => () => {} }));

let visibility: DocumentVisibilityState = 'visible';
let focused = true;
let nextId = 1;
const pending = new Map<number, FrameRequestCallback>();
let system: ReducedMotionStub;

function setSystemReduced(reduce: boolean) {
  act(() => system.change(reduce));
}

function setVisibility(state: DocumentVisibilityState) {
  visibility = state;
  act(() => {
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

function setFocus(has: boolean) {
  focused = has;
  act(() => {
    window.dispatchEvent(new Event(has ? 'focus' : 'blur'));
  });
}

beforeEach(() => {
  // Cleared before the timers are faked: jsdom tells other windows of a storage change on a timer.
  localStorage.clear();
  // The clock moves with the timers: the page's rest is measured on it.
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
  visibility = 'visible';
  focused = true;
  pending.clear();
  system = stubReducedMotion();
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => {
    const id = nextId++;
    pending.set(id, callback);
    return id;
  });
  vi.spyOn(window, 'cancelAnimationFrame').mockImplementation((id) => void pending.delete(id));
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

/** Work behind the blocking overlay that ends when the test says so. */
const work = { end: () => {} };

function Page() {
  const main = useRef<HTMLElement>(null);
  const operation = useBlockingOperation('install:download-progress');
  const start = () => void operation.run(() => new Promise<void>((resolve) => (work.end = resolve)));
  return (
    <main ref={main} style={{ width: 800, height: 600 }}>
      <AnimatedBackground area={main} onHalo={(halo) => setHaloProperties(main.current, halo)} />
      <button onClick={start}>Install</button>
      {operation.busy && <div role="status">installing</div>}
    </main>
  );
}

function mount() {
  return render(<Page />);
}

it('renders its canvases, which take no pointer events, inside its wrapper', () => {
  const { container } = mount();
  const wrap = container.querySelector('.particle-background-wrap')!;
  expect(wrap.querySelectorAll('canvas.particle-background')).toHaveLength(2);
  expect(wrap).toHaveAttribute('aria-hidden', 'true');
});

/** How many calls of kind `type` the canvas's context has recorded. */
function calls(canvas: HTMLCanvasElement, type: string) {
  return canvas
    .getContext('2d')!
    .__getEvents()
    .filter((event) => event.type === type).length;
}

/** The scene's canvas (slow layers) and the scan line's. */
function canvases(container: HTMLElement) {
  const [scene, line] = container.querySelectorAll('canvas');
  return { scene, line };
}

/** Runs every pending display refresh at `now`. */
function refresh(now: number) {
  act(() => [...pending.entries()].forEach(([id, callback]) => (pending.delete(id), callback(now))));
}

/** Lets `ms` of timers run. */
function sleep(ms: number) {
  act(() => void vi.advanceTimersByTime(ms));
}

it('draws at a refresh, sleeps on a timer until the next drawing, stops while hidden and resumes when shown', () => {
  const { container } = mount();
  const drawings = () => calls(canvases(container).line, 'stroke');
  expect(pending.size).toBe(1);
  refresh(1000);
  const afterFirst = drawings();
  // No display refresh is asked for between drawings.
  expect(pending.size).toBe(0);
  sleep(DRAW_INTERVAL_MS - 1);
  expect(pending.size).toBe(0);
  sleep(1);
  expect(pending.size).toBe(1);
  refresh(1100);
  expect(drawings()).toBe(afterFirst + 1);

  setVisibility('hidden'); // asleep on the timer: the timer is dropped
  sleep(10 * DRAW_INTERVAL_MS);
  expect(pending.size).toBe(0);
  expect(vi.getTimerCount()).toBe(0);

  setVisibility('visible');
  expect(pending.size).toBe(1);
  setVisibility('hidden'); // waiting for a refresh: the request is cancelled
  expect(window.cancelAnimationFrame).toHaveBeenCalled();
  expect(pending.size).toBe(0);
});

it('moves the scan line at every drawing, the slow layers and the halo only every few', () => {
  const { container } = mount();
  const { scene, line } = canvases(container);
  const main = container.querySelector('main')!;
  const before = { scene: calls(scene, 'clearRect'), line: calls(line, 'stroke') };
  const drawings = 3 * SCENE_EVERY_DRAWINGS;
  const halos: string[] = [];
  for (let i = 0; i < drawings; i++) {
    refresh(1000 + i * DRAW_INTERVAL_MS);
    halos.push(main.style.getPropertyValue('--halo-opacity'));
    sleep(DRAW_INTERVAL_MS);
  }
  expect(calls(line, 'stroke') - before.line).toBe(drawings);
  expect(calls(scene, 'clearRect') - before.scene).toBe(3);
  // The first drawing after the start draws the slow layers; the halo moves only with them.
  halos.slice(1).forEach((halo, i) => expect(halo !== halos[i]).toBe((i + 1) % SCENE_EVERY_DRAWINGS === 0));
});

const motion = () => document.documentElement.dataset.motion;
/** The halo's opacity as the last slow drawing set it. */
const halo = () => document.querySelector('main')!.style.getPropertyValue('--halo-opacity');

describe('standing still', () => {
  it.each([
    ['shown with the focus', 'visible', true, true],
    ['shown, the player in another window', 'visible', false, false],
    ['minimised or hidden', 'hidden', true, false],
    ['hidden without the focus', 'hidden', false, false],
  ] as const)('%s: moving %s', (_, shown, hasFocus, moving) => {
    visibility = shown;
    focused = hasFocus;
    mount();
    expect(pending.size).toBe(moving ? 1 : 0);
    expect(motion()).toBe(moving ? 'moving' : 'still');
  });

  it('stops when the window loses the focus and resumes with the first-frame step when it comes back', () => {
    const { container } = mount();
    const main = container.querySelector('main')!;
    refresh(1000); // the slow layers are drawn; the next drawing would move only the scan line
    sleep(DRAW_INTERVAL_MS / 2);
    setFocus(false);
    expect(pending.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    expect(motion()).toBe('still');

    setFocus(true);
    expect(motion()).toBe('moving');
    expect(pending.size).toBe(1);
    refresh(60_000); // a long absence moves the halo by 16 ms, not by a minute; the resumed drawing sets it
    expect(main.style.getPropertyValue('--halo-opacity')).toBe(haloAt(2 * FIRST_FRAME_MS).opacity.toFixed(3));
  });

  it('shows a still picture with the halo set when it starts without the focus', () => {
    focused = false;
    const { container } = mount();
    const main = container.querySelector('main')!;
    expect(main.style.getPropertyValue('--halo-opacity')).toBe('0.550');
    expect(main.style.getPropertyValue('--halo-scale')).toBe('0.9400');
    for (const canvas of Object.values(canvases(container))) {
      expect(canvas.getContext('2d')!.__getDrawCalls().length).toBeGreaterThan(0);
    }
  });
});

describe('at rest', () => {
  it.each([
    ['a pointer move', () => fireEvent.pointerMove(window)],
    ['a click', () => fireEvent.pointerDown(document.body)],
    ['the wheel', () => fireEvent.wheel(document.body)],
    ['a key', () => fireEvent.keyDown(document.body, { key: 'a' })],
    ['a gamepad', () => noteInput()],
  ])('stops a minute after the last input, and %s moves it again at once with the first-frame step', (_, input) => {
    mount();
    refresh(1000);
    sleep(REST_AFTER_MS / 2);
    act(input); // the quiet minute starts over
    sleep(REST_AFTER_MS - 1);
    expect(pending.size).toBe(1); // still waiting for its next refresh
    expect(motion()).toBe('moving');

    sleep(1);
    expect(pending.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0); // nothing ticks at rest
    expect(motion()).toBe('still');
    const restingHalo = halo();
    sleep(10 * REST_AFTER_MS);
    expect(pending.size).toBe(0);
    expect(halo()).toBe(restingHalo);

    act(input);
    expect(motion()).toBe('moving');
    expect(pending.size).toBe(1);
    refresh(1_000_000); // ten minutes at rest move the scene by the first step only
    expect(halo()).toBe(haloAt(2 * FIRST_FRAME_MS).opacity.toFixed(3));
  });

  it('a stream of pointer moves notes the time without arming a timer each', () => {
    mount();
    const armed = vi.spyOn(window, 'setTimeout');
    for (let i = 0; i < 500; i++) {
      sleep(4);
      fireEvent.pointerMove(window, { clientX: i });
    }
    expect(armed).not.toHaveBeenCalled();
    sleep(REST_AFTER_MS - 1);
    expect(motion()).toBe('moving');
    sleep(1);
    expect(motion()).toBe('still');
  });

  it('keeps moving while long work shows its overlay, and rests a quiet minute after it ends', async () => {
    mount();
    fireEvent.click(screen.getByRole('button', { name: 'Install' }));
    expect(screen.getByRole('status')).toBeInTheDocument();
    sleep(10 * REST_AFTER_MS);
    expect(motion()).toBe('moving');
    expect(pending.size).toBe(1);

    await act(async () => work.end());
    await act(() => vi.advanceTimersByTimeAsync(MIN_OVERLAY_MS));
    expect(screen.queryByRole('status')).toBeNull();
    sleep(REST_AFTER_MS - 1);
    expect(motion()).toBe('moving');
    sleep(1);
    expect(motion()).toBe('still');
    expect(pending.size).toBe(0);
  });

  it('coming back to the window counts as input', () => {
    mount();
    setVisibility('hidden');
    sleep(5 * REST_AFTER_MS);
    setVisibility('visible');
    expect(motion()).toBe('moving');
    expect(pending.size).toBe(1);
    sleep(REST_AFTER_MS);
    expect(motion()).toBe('still');
  });
});

describe('reduced motion', () => {
  /** Drawings of the scan line, one per drawing of the background. */
  const drawings = (container: HTMLElement) => calls(canvases(container).line, 'stroke');

  it.each([
    ['the system asks for it', true, null],
    ['the setting is Reduced', false, 'reduced'],
    ['the setting is Off', false, 'off'],
  ])('%s: one still frame is drawn and no refresh asked for', (_, reduce, stored) => {
    system.reduced = reduce;
    if (stored) localStorage.setItem('quorvalix.motion', stored);
    const { container } = mount();
    expect(drawings(container)).toBe(1);
    expect(halo()).not.toBe('');
    expect(pending.size).toBe(0);
    sleep(10 * DRAW_INTERVAL_MS);
    expect(pending.size).toBe(0);
    expect(drawings(container)).toBe(1);
    expect(motion()).toBe('moving'); // the page is awake; only the background holds still
  });

  it('follows the system preference as it changes', () => {
    const { container } = mount();
    refresh(1000);
    sleep(DRAW_INTERVAL_MS);
    setSystemReduced(true);
    expect(pending.size).toBe(0);
    expect(vi.getTimerCount()).toBe(1); // the rest timer only
    const still = drawings(container);
    sleep(10 * DRAW_INTERVAL_MS);
    expect(drawings(container)).toBe(still);

    setSystemReduced(false);
    expect(pending.size).toBe(1);
    refresh(90_000);
    expect(drawings(container)).toBe(still + 1);
  });
});

it('drops its watchers and stops drawing when removed', () => {
  const removed = vi.spyOn(document, 'removeEventListener');
  const view = mount();
  view.unmount();
  expect(pending.size).toBe(0);
  expect(removed).toHaveBeenCalledWith('visibilitychange', expect.any(Function));
  setVisibility('visible');
  setFocus(true);
  expect(pending.size).toBe(0);
});
