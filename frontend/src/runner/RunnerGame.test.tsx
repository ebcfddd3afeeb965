import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { RunnerGame } from './RunnerGame';

// Frames are driven by hand: each call of `frame(t)` runs the pending animation callback.
let pending: FrameRequestCallback | null = null;
let cancelled: number[] = [];

beforeEach(() => {
  localStorage.clear();
  pending = null;
  cancelled = [];
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => {
    pending = callback;
    return 1;
  });
  vi.spyOn(window, 'cancelAnimationFrame').mockImplementation((id) => {
    cancelled.push(id);
    pending = null;
  });
});

afterEach(() => vi.restoreAllMocks());

function frame(now: number) {
  const callback = pending;
  expect(callback).not.toBeNull();
  act(() => callback!(now));
}

interface CanvasMock {
  __getDrawCalls(): { type: string; props: { text?: string; x?: number; y?: number } }[];
  __clearDrawCalls(): void;
}

function canvasContext(): CanvasMock {
  const canvas = document.querySelector('canvas.easter-egg-canvas') as HTMLCanvasElement;
  return canvas.getContext('2d') as unknown as CanvasMock;
}

/** Texts drawn since the last call. */
function drawnTexts(): string[] {
  const ctx = canvasContext();
  const texts = ctx
    .__getDrawCalls()
    .filter((call) => call.type === 'fillText')
    .map((call) => call.props.text ?? '');
  ctx.__clearDrawCalls();
  return texts;
}

function press(key: string, type: 'keyDown' | 'keyUp' = 'keyDown') {
  return fireEvent[type](window, { key, code: key === ' ' ? 'Space' : key });
}

describe('ready screen', () => {
  it.each([
    ['no stored best', null, 'HI 0   SCORE 0'],
    ['letters stored', 'abc', 'HI 0   SCORE 0'],
    ['a stored best', '57', 'HI 57   SCORE 0'],
  ])('%s', (_label, stored, line) => {
    if (stored !== null) localStorage.setItem('easterEggRunner.bestScore', stored);
    render(<RunnerGame onClose={() => {}} />);
    frame(1000);
    expect(drawnTexts()).toEqual([line, 'PRESS SPACE OR CLICK TO START', 'HOLD ARROW DOWN TO DUCK UNDER LOW FLYERS']);
  });

  it('shows the canvas at 760 × 240, named with its keys, and a named close button', () => {
    render(<RunnerGame onClose={() => {}} />);
    const canvas = document.querySelector('.easter-egg-overlay .easter-egg-box canvas.easter-egg-canvas');
    expect(canvas).toHaveAttribute('width', '760');
    expect(canvas).toHaveAttribute('height', '240');
    expect(screen.getByRole('img', { name: /^Runner: Space, Up or a click jumps/ })).toBe(canvas);
    expect(screen.getByRole('button', { name: 'Close the runner' })).toHaveClass('easter-egg-close', 'hud-btn--ghost');
  });
});

describe('input', () => {
  it('starts on Space, with the key default suppressed, and then stops showing the start texts', () => {
    render(<RunnerGame onClose={() => {}} />);
    frame(1000);
    drawnTexts();
    expect(press(' ')).toBe(false);
    frame(1016);
    expect(drawnTexts()).toEqual(['HI 0   SCORE 0']);
  });

  it('starts on a click of the canvas', () => {
    render(<RunnerGame onClose={() => {}} />);
    fireEvent.click(document.querySelector('canvas')!);
    frame(1000);
    expect(drawnTexts()).toEqual(['HI 0   SCORE 0']);
  });

  it('suppresses the defaults of ArrowUp and the duck keys but not of other keys', () => {
    render(<RunnerGame onClose={() => {}} />);
    expect(press('ArrowUp')).toBe(false);
    expect(press('ArrowDown')).toBe(false);
    expect(press('s')).toBe(false);
    expect(press('S')).toBe(false);
    expect(press('a')).toBe(true);
  });

  it.each([
    ['Escape', () => press('Escape')],
    ['the close button', () => fireEvent.click(screen.getByRole('button', { name: 'Close the runner' }))],
  ])('closes with %s, also during a run', (_label, close) => {
    const onClose = vi.fn();
    render(<RunnerGame onClose={onClose} />);
    press(' ');
    frame(1000);
    close();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('holds the keyboard on its box while open, the page behind inert, and gives the focus back on closing', () => {
    function Page({ open }: { open: boolean }) {
      return (
        <>
          <button type="button">behind</button>
          {open && <RunnerGame onClose={() => {}} />}
        </>
      );
    }
    const view = render(<Page open={false} />);
    const behind = screen.getByRole('button', { name: 'behind' });
    behind.focus();
    view.rerender(<Page open />);
    // The box, not its close button: Space plays.
    expect(document.activeElement).toBe(document.querySelector('.easter-egg-box'));
    expect(behind.closest('[inert]')).not.toBeNull();
    view.rerender(<Page open={false} />);
    expect(behind.closest('[inert]')).toBeNull();
    expect(document.activeElement).toBe(behind);
  });

  it('ignores a click on the overlay outside the box', () => {
    const onClose = vi.fn();
    render(<RunnerGame onClose={onClose} />);
    fireEvent.click(document.querySelector('.easter-egg-overlay')!);
    frame(1000);
    expect(onClose).not.toHaveBeenCalled();
    expect(drawnTexts()).toContain('PRESS SPACE OR CLICK TO START');
  });
});

describe('game over', () => {
  it('shows the score and the retry text, and the action starts a new run at once', () => {
    // Every group is then one small cactus, which a player who never jumps runs into.
    vi.spyOn(Math, 'random').mockReturnValue(0.3);
    render(<RunnerGame onClose={() => {}} />);
    press(' ');
    let t = 0;
    let texts: string[] = [];
    for (; t < 10000 && texts.length < 2; t += 40) {
      frame(t);
      texts = drawnTexts();
    }
    const score = /^HI \d+ {3}SCORE (\d+)$/.exec(texts[0])![1];
    expect(texts.slice(1)).toEqual([`GAME OVER — SCORE ${score}`, 'PRESS SPACE OR CLICK TO RETRY']);

    press(' ');
    frame(t);
    expect(drawnTexts()).toEqual([expect.stringMatching(/SCORE 0$/)]);
  });
});

describe('best score', () => {
  it('is stored while a run beats it, and a reopened game shows it', () => {
    localStorage.setItem('easterEggRunner.bestScore', '1');
    const view = render(<RunnerGame onClose={() => {}} />);
    press(' ');
    frame(0);
    for (let t = 40; t <= 400; t += 40) frame(t);
    const stored = Number(localStorage.getItem('easterEggRunner.bestScore'));
    expect(stored).toBeGreaterThan(1);
    drawnTexts();
    frame(440);
    const [line] = drawnTexts();
    const [, hi, score] = /^HI (\d+) {3}SCORE (\d+)$/.exec(line)!;
    expect(hi).toBe(score);
    view.unmount();

    render(<RunnerGame onClose={() => {}} />);
    frame(5000);
    expect(drawnTexts()[0]).toBe(`HI ${localStorage.getItem('easterEggRunner.bestScore')}   SCORE 0`);
  });
});

it('waits where it is while the window is left, and goes on from there when the player is back', () => {
  render(<RunnerGame onClose={() => {}} />);
  press(' ');
  for (let t = 0; t <= 400; t += 40) frame(t);
  const score = (line: string) => Number(/SCORE (\d+)$/.exec(line)![1]);
  const before = score(drawnTexts().at(-1)!);
  expect(before).toBeGreaterThan(0);

  const focus = vi.spyOn(document, 'hasFocus').mockReturnValue(false);
  act(() => void window.dispatchEvent(new Event('blur')));
  expect(pending).toBeNull();
  expect(cancelled).toHaveLength(1);

  focus.mockReturnValue(true);
  act(() => void window.dispatchEvent(new Event('focus')));
  frame(60_000);
  const [line, ...others] = drawnTexts();
  expect(others).toEqual([]); // still in the run
  expect(score(line)).toBeGreaterThanOrEqual(before);
  expect(score(line)).toBeLessThanOrEqual(before + 1);
});

it('stops its frame loop and its key listeners when closed', () => {
  const onClose = vi.fn();
  const view = render(<RunnerGame onClose={onClose} />);
  frame(1000);
  view.unmount();
  expect(cancelled).toHaveLength(1);
  expect(pending).toBeNull();
  expect(press(' ')).toBe(true);
  press('Escape');
  expect(onClose).not.toHaveBeenCalled();
});
