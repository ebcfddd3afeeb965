import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AnimatedBackground } from './AnimatedBackground';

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

afterEach(() => vi.restoreAllMocks());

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

it('draws on every display refresh, stops while hidden and resumes when shown', () => {
  mount();
  expect(pending.size).toBe(1);
  act(() => [...pending.entries()].forEach(([id, callback]) => (pending.delete(id), callback(1000))));
  expect(pending.size).toBe(1); // asked for the next frame

  setVisibility('hidden');
  expect(pending.size).toBe(0);
  expect(window.cancelAnimationFrame).toHaveBeenCalled();

  setVisibility('visible');
  expect(pending.size).toBe(1);
});

/** Runs every pending display refresh at `now`. */
function refresh(now: number) {
  act(() => [...pending.entries()].forEach(([id, callback]) => (pending.delete(id), callback(now))));
}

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
    refresh(1016);
    setFocus(false);
    expect(pending.size).toBe(0);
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

  it('draws every 100 ms of frames, not at every refresh', () => {
    const { container } = mount();
    const context = container.querySelector('canvas')!.getContext('2d')!;
    refresh(0); // the first frame draws
    const cleared = () => context.__getEvents().filter((event) => event.type === 'clearRect').length;
    const afterFirst = cleared();
    for (let t = 16; t < 96; t += 16) refresh(t);
    expect(cleared()).toBe(afterFirst);
    refresh(112);
    expect(cleared()).toBe(afterFirst + 1);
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
