import { afterEach, describe, expect, it, vi } from 'vitest';
import { FIRST_REPEAT_MS, PressTracker, REPEAT_EVERY_MS, heldActions, readPads, type PadAction } from './gamepad';
import { connectPad, padState, type FakePads } from './padStub';

describe('a pad state read as actions', () => {
  it.each([
    ['nothing held', padState(), []],
    ['A', padState({ buttons: [0] }), ['activate']],
    ['B and the D-pad up', padState({ buttons: [1, 12] }), ['back', 'up']],
    [
      'Start, the shoulders and the triggers',
      padState({ buttons: [9, 4, 5, 6, 7] }),
      ['previousPage', 'nextPage', 'previousTab', 'nextTab', 'home'],
    ],
    ['a trigger half pulled (analogue value only)', padState({ values: { 7: 0.8 } }), ['nextTab']],
    ['a trigger barely touched', padState({ values: { 7: 0.2 } }), []],
    ['the stick inside its dead zone', padState({ axes: [0.45, -0.3] }), []],
    ['the stick right', padState({ axes: [0.9, 0.1] }), ['right']],
    ['the stick up', padState({ axes: [0.2, -0.7] }), ['up']],
    ['the stick on a diagonal: its larger travel wins', padState({ axes: [-0.6, 0.8] }), ['down']],
    ['the D-pad and the stick the same way', padState({ buttons: [15], axes: [1, 0] }), ['right']],
  ])('%s', (_, state, actions) => {
    expect([...heldActions(state)].sort()).toEqual([...actions].sort());
  });
});

describe('presses and repeats', () => {
  it('presses once when an action goes down, repeats a held direction after 400 ms then every 100 ms', () => {
    const tracker = new PressTracker();
    const held = new Set<PadAction>(['down', 'activate']);
    const pressesAt = (t: number) => tracker.update(held, t);
    expect(pressesAt(0)).toEqual(['down', 'activate']);
    expect(pressesAt(16)).toEqual([]);
    expect(pressesAt(FIRST_REPEAT_MS - 1)).toEqual([]);
    expect(pressesAt(FIRST_REPEAT_MS)).toEqual(['down']); // A never repeats
    expect(pressesAt(FIRST_REPEAT_MS + REPEAT_EVERY_MS - 1)).toEqual([]);
    expect(pressesAt(FIRST_REPEAT_MS + REPEAT_EVERY_MS)).toEqual(['down']);
  });

  it('reports what was let go, and a new press after a release starts its own wait', () => {
    const tracker = new PressTracker();
    tracker.update(new Set(['left']), 0);
    const released: PadAction[] = [];
    expect(tracker.update(new Set(), 50, released)).toEqual([]);
    expect(released).toEqual(['left']);
    expect(tracker.update(new Set(['left']), 60)).toEqual(['left']);
    expect(tracker.update(new Set(['left']), 60 + FIRST_REPEAT_MS - 1)).toEqual([]);
  });
});

describe('reading the pads', () => {
  let pads: FakePads;
  afterEach(() => {
    pads?.restore();
    vi.useRealTimers();
  });

  it('reads nothing until a pad connects, then every frame while the window has the focus', () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
    const frames = vi.spyOn(window, 'requestAnimationFrame');
    pads = connectPad(null);
    const presses: PadAction[] = [];
    const stop = readPads(
      (action) => presses.push(action),
      () => {},
    );
    vi.advanceTimersByTime(100);
    expect(frames).not.toHaveBeenCalled();

    pads.connect();
    pads.set(padState({ buttons: [0] }));
    vi.advanceTimersByTime(20);
    expect(presses).toEqual(['activate']);

    // Away from the window: no frame is asked for, and a press there does nothing.
    const focus = vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    window.dispatchEvent(new Event('blur'));
    vi.advanceTimersByTime(20);
    frames.mockClear();
    pads.set(padState({ buttons: [1] }));
    vi.advanceTimersByTime(200);
    expect(frames).not.toHaveBeenCalled();
    expect(presses).toEqual(['activate']);

    // Back: B, still held, is a press now; A, let go meanwhile, is not pressed again.
    focus.mockReturnValue(true);
    window.dispatchEvent(new Event('focus'));
    vi.advanceTimersByTime(20);
    expect(presses).toEqual(['activate', 'back']);

    stop();
    frames.mockClear();
    vi.advanceTimersByTime(100);
    expect(frames).not.toHaveBeenCalled();
  });

  it('stops reading when the last pad goes', () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
    pads = connectPad(padState());
    const stop = readPads(
      () => {},
      () => {},
    );
    const frames = vi.spyOn(window, 'requestAnimationFrame');
    vi.advanceTimersByTime(50);
    expect(frames).toHaveBeenCalled();
    pads.disconnect();
    vi.advanceTimersByTime(20);
    frames.mockClear();
    vi.advanceTimersByTime(100);
    expect(frames).not.toHaveBeenCalled();
    stop();
  });
});
