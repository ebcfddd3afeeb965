import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AnimatedBackground } from './AnimatedBackground';
import { DRAW_INTERVAL_MS } from './background';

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

function mount() {
  return render(
    <main style={{ width: 800, height: 600 }}>
      <AnimatedBackground />
    </main>,
  );
}

it('renders a canvas that takes no pointer events inside its wrapper', () => {
  const { container } = mount();
  const wrap = container.querySelector('.particle-background-wrap')!;
  expect(wrap.querySelector('canvas.particle-background')).not.toBeNull();
  expect(wrap).toHaveAttribute('aria-hidden', 'true');
});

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
  const context = container.querySelector('canvas')!.getContext('2d')!;
  const drawings = () => context.__getEvents().filter((event) => event.type === 'clearRect').length;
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
    refresh(1000);
    sleep(DRAW_INTERVAL_MS);
    refresh(1100);
    setFocus(false);
    expect(pending.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    expect(main).toHaveClass('is-still');

    setFocus(true);
    expect(main).not.toHaveClass('is-still');
    expect(pending.size).toBe(1);
    const before = main.style.getPropertyValue('--halo-opacity');
    refresh(60_000); // a long absence moves the halo by 16 ms, not by a minute
    expect(Number(main.style.getPropertyValue('--halo-opacity'))).toBeCloseTo(Number(before), 2);
  });

  it('shows a still picture with the halo set when it starts without the focus', () => {
    focused = false;
    const { container } = mount();
    const main = container.querySelector('main')!;
    expect(main.style.getPropertyValue('--halo-opacity')).toBe('0.550');
    expect(main.style.getPropertyValue('--halo-scale')).toBe('0.9400');
    const canvas = container.querySelector('canvas')!;
    expect(canvas.getContext('2d')!.__getDrawCalls().length).toBeGreaterThan(0);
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
