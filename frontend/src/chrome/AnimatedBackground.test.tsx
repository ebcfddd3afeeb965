import { useRef } from 'react';
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AnimatedBackground } from './AnimatedBackground';
import { DRAW_INTERVAL_MS, FIRST_FRAME_MS, SCENE_EVERY_DRAWINGS, haloAt, setHaloProperties } from './background';

let visibility: DocumentVisibilityState = 'visible';
let focused = true;
let nextId = 1;
const pending = new Map<number, FrameRequestCallback>();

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
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  visibility = 'visible';
  focused = true;
  pending.clear();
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
});

function Page() {
  const main = useRef<HTMLElement>(null);
  return (
    <main ref={main} style={{ width: 800, height: 600 }}>
      <AnimatedBackground area={main} onHalo={(halo) => setHaloProperties(main.current, halo)} />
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

describe('standing still', () => {
  it.each([
    ['shown with the focus', 'visible', true, true],
    ['shown, the player in another window', 'visible', false, false],
    ['minimised or hidden', 'hidden', true, false],
    ['hidden without the focus', 'hidden', false, false],
  ] as const)('%s: moving %s', (_, shown, hasFocus, moving) => {
    visibility = shown;
    focused = hasFocus;
    const { container } = mount();
    expect(pending.size).toBe(moving ? 1 : 0);
    expect(container.querySelector('main')!.classList.contains('is-still')).toBe(!moving);
  });

  it('stops when the window loses the focus and resumes with the first-frame step when it comes back', () => {
    const { container } = mount();
    const main = container.querySelector('main')!;
    refresh(1000); // the slow layers are drawn; the next drawing would move only the scan line
    sleep(DRAW_INTERVAL_MS / 2);
    setFocus(false);
    expect(pending.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    expect(main).toHaveClass('is-still');

    setFocus(true);
    expect(main).not.toHaveClass('is-still');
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
