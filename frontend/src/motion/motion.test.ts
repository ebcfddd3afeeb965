import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { REST_AFTER_MS, holdLongWork, motionVerdict, parseMotionLevel, setMotionSetting, watchMotion } from './motion';
import { stubReducedMotion, type ReducedMotionStub } from './reducedMotionStub';

describe('verdict', () => {
  const MINUTE = REST_AFTER_MS;
  it.each([
    // shown, focused, quiet for, long work, system reduced, setting → awake, level
    [true, true, 0, false, false, 'full', true, 'full'],
    [true, true, MINUTE - 1, false, false, 'full', true, 'full'],
    [true, true, MINUTE, false, false, 'full', false, 'full'],
    [true, true, 10 * MINUTE, true, false, 'full', true, 'full'],
    [false, true, 0, false, false, 'full', false, 'full'],
    [true, false, 0, false, false, 'full', false, 'full'],
    [false, true, 0, true, false, 'full', false, 'full'], // long work does not move a hidden window
    [true, false, 0, true, false, 'full', false, 'full'],
    [true, true, 0, false, true, 'full', true, 'reduced'],
    [true, true, 0, false, false, 'reduced', true, 'reduced'],
    [true, true, 0, false, true, 'reduced', true, 'reduced'],
    [true, true, 0, false, false, 'off', true, 'off'],
    [true, true, 0, false, true, 'off', true, 'off'], // the stricter of the two
    [true, true, MINUTE, false, true, 'off', false, 'off'],
  ] as const)(
    'shown %s, focused %s, quiet %i ms, long work %s, system reduced %s, setting %s: awake %s at %s',
    (visible, focused, quietFor, longWork, systemReduced, setting, awake, level) => {
      expect(motionVerdict({ visible, focused, quietFor, longWork, systemReduced, setting })).toEqual({ awake, level });
    },
  );

  it.each([
    ['full', 'full'],
    ['reduced', 'reduced'],
    ['off', 'off'],
    ['Off', 'full'],
    ['none', 'full'],
    ['', 'full'],
    [null, 'full'],
  ])('stored %j reads as %s', (stored, level) => {
    expect(parseMotionLevel(stored)).toBe(level);
  });
});

describe('owner', () => {
  let system: ReducedMotionStub;
  const root = document.documentElement;

  beforeEach(() => {
    // Cleared before the timers are faked: jsdom tells other windows of a storage change on a timer.
    localStorage.clear();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    system = stubReducedMotion();
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('marks the root with the stricter of the setting and the live system preference', () => {
    const seen: string[] = [];
    const stop = watchMotion((motion) => seen.push(motion.level));
    const level = () => root.dataset.motionLevel;
    const setSystem = (reduce: boolean) => system.change(reduce);
    expect(level()).toBe('full');
    setSystem(true);
    expect(level()).toBe('reduced');
    setMotionSetting('off');
    expect(level()).toBe('off');
    setSystem(false);
    expect(level()).toBe('off');
    setMotionSetting('full');
    expect(level()).toBe('full');
    expect(seen).toEqual(['reduced', 'off', 'full']); // told of changes only
    expect(localStorage.getItem('quorvalix.motion')).toBe('full');
    stop();
  });

  it('leaves no listener, timer or root attribute once nothing watches', () => {
    const added = vi.spyOn(window, 'addEventListener');
    const removed = vi.spyOn(window, 'removeEventListener');
    const stops = [watchMotion(() => {}), watchMotion(() => {})];
    expect(root.dataset.motion).toBe('moving');
    stops[0]();
    expect(root.dataset.motion).toBe('moving'); // the other one still watches
    stops[1]();
    expect(root.dataset.motion).toBeUndefined();
    expect(root.dataset.motionLevel).toBeUndefined();
    expect(vi.getTimerCount()).toBe(0);
    expect(system.watchers()).toBe(0);
    expect(removed.mock.calls.map(([name]) => name).sort()).toEqual(added.mock.calls.map(([name]) => name).sort());
  });

  it('holds the page awake until every piece of long work has ended, whatever is released twice', () => {
    const stop = watchMotion(() => {});
    const first = holdLongWork();
    const second = holdLongWork();
    vi.advanceTimersByTime(2 * REST_AFTER_MS);
    first();
    first();
    vi.advanceTimersByTime(2 * REST_AFTER_MS);
    expect(root.dataset.motion).toBe('moving');
    second();
    vi.advanceTimersByTime(REST_AFTER_MS);
    expect(root.dataset.motion).toBe('still');
    stop();
  });
});
