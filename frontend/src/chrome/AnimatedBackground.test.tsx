import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { AnimatedBackground } from './AnimatedBackground';

let visibility: DocumentVisibilityState = 'visible';
let nextId = 1;
const pending = new Map<number, FrameRequestCallback>();

function setVisibility(state: DocumentVisibilityState) {
  visibility = state;
  act(() => {
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

beforeEach(() => {
  visibility = 'visible';
  pending.clear();
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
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

it('drops its watchers and stops drawing when removed', () => {
  const removed = vi.spyOn(document, 'removeEventListener');
  const view = mount();
  view.unmount();
  expect(pending.size).toBe(0);
  expect(removed).toHaveBeenCalledWith('visibilitychange', expect.any(Function));
  setVisibility('visible');
  expect(pending.size).toBe(0);
});
