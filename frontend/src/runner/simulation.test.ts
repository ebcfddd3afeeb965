import { describe, expect, it } from 'vitest';
import {
  FLYER_BOTTOMS,
  cactusWeights,
  createRunnerState,
  frameStep,
  nextGroupDelay,
  playerHitbox,
  playerSprite,
  runnerAction,
  setDuck,
  spawnGroup,
  stepRunner,
  type FlyerHeight,
  type Obstacle,
  type RunnerState,
} from './simulation';

/** Replays the given draws in order, then keeps answering the last one. */
function draws(...values: number[]) {
  let i = 0;
  return () => values[Math.min(i++, values.length - 1)];
}

const steady = () => 0.5;

function playing(best = 0): RunnerState {
  const state = createRunnerState(best);
  runnerAction(state);
  return state;
}

/** A running game whose spawners stay quiet, so only the given obstacles exist. */
function arena(obstacles: Obstacle[]): RunnerState {
  const state = playing();
  state.timeToNextGroup = Infinity;
  state.timeToNextCloud = Infinity;
  state.obstacles = obstacles;
  return state;
}

function flyer(height: FlyerHeight, x: number): Obstacle {
  return {
    x,
    width: 46,
    height: 38,
    kind: 'ptera',
    variant: 0,
    family: 'small',
    bottomAboveGround: FLYER_BOTTOMS[height],
  };
}

function cactus(x: number, width = 17, height = 35): Obstacle {
  return { x, width, height, kind: 'cactus', variant: 0, family: 'small', bottomAboveGround: 0 };
}

describe('jump', () => {
  it.each([
    [1000 / 60, 617, 142],
    [16, 624, 143],
  ])('at a %d ms step lasts about %d ms and rises about %d px', (step, duration, rise) => {
    const state = arena([]);
    runnerAction(state);
    let elapsed = 0;
    let peak = 0;
    do {
      stepRunner(state, step, steady);
      elapsed += step;
      peak = Math.min(peak, state.heightOffset);
      if (state.onGround) break;
      // Pressing again in the air must not jump again.
      runnerAction(state);
    } while (elapsed < 2000);
    expect(elapsed).toBeCloseTo(duration, -1);
    expect(-peak).toBeCloseTo(rise, 0);
    expect(state.heightOffset).toBe(0);
    expect(state.verticalSpeed).toBe(0);
  });

  it('jumps again at once when the action comes on landing (a held key repeats)', () => {
    const state = arena([]);
    runnerAction(state);
    for (let i = 0; i < 37; i++) stepRunner(state, 1000 / 60, steady);
    expect(state.onGround).toBe(true);
    runnerAction(state);
    expect(state.onGround).toBe(false);
    expect(state.verticalSpeed).toBe(-0.95);
  });
});

describe('collisions', () => {
  // Each obstacle sweeps across the player's column in 10 ms steps.
  function sweep(state: RunnerState, prepare: (state: RunnerState) => void = () => {}) {
    for (let t = 0; t < 1200 && state.phase === 'playing'; t += 10) {
      prepare(state);
      stepRunner(state, 10, steady);
    }
    return state.phase;
  }

  it.each([
    ['a "mid" flyer passes over a ducking player', 'mid', true, 'playing'],
    ['a "mid" flyer hits a player running upright', 'mid', false, 'gameover'],
    ['a "high" flyer passes over a running player', 'high', false, 'playing'],
    ['a "high" flyer passes over a ducking player', 'high', true, 'playing'],
    ['a "low" flyer hits even a ducking player', 'low', true, 'gameover'],
  ] as const)('%s', (_label, height, ducking, phase) => {
    const state = arena([flyer(height, 200)]);
    setDuck(state, ducking);
    expect(sweep(state)).toBe(phase);
  });

  it('a "high" flyer can hit a player in a jump', () => {
    const state = arena([flyer('high', 110)]);
    runnerAction(state);
    expect(sweep(state)).toBe('gameover');
  });

  it('a small cactus is cleared by a jump taken in time and hits a player who stays down', () => {
    const stays = arena([cactus(300)]);
    expect(sweep(stays)).toBe('gameover');

    const jumper = arena([cactus(300)]);
    expect(
      sweep(jumper, (state) => {
        if (state.obstacles[0] && state.obstacles[0].x < 160) runnerAction(state);
      }),
    ).toBe('playing');
  });

  it('ducking in the air changes nothing until the player lands', () => {
    const state = arena([]);
    runnerAction(state);
    setDuck(state, true);
    stepRunner(state, 10, steady);
    expect(playerSprite(state).sheet).toBe('run');
    expect(playerHitbox(state).bottom - playerHitbox(state).top).toBeCloseTo(47 * 0.7, 9);
    while (!state.onGround) stepRunner(state, 10, steady);
    expect(playerSprite(state).sheet).toBe('duck');
    expect(playerHitbox(state)).toEqual({ left: 68.85, right: 110.15, top: 174.5, bottom: 195.5 });
  });

  it('the player stays where it was hit and nothing moves after the game over', () => {
    const state = arena([flyer('high', 110)]);
    runnerAction(state);
    while (state.phase === 'playing') stepRunner(state, 10, steady);
    const frozen = { height: state.heightOffset, x: state.obstacles[0].x, score: state.score };
    expect(frozen.height).toBeLessThan(0);
    stepRunner(state, 40, steady);
    stepRunner(state, 40, steady);
    expect(state.heightOffset).toBe(frozen.height);
    expect(state.obstacles[0].x).toBe(frozen.x);
    expect(state.score).toBe(frozen.score);
  });
});

describe('dying animation', () => {
  it('shows frame 0 for 90 ms, then frame 1 for good', () => {
    const state = arena([cactus(62)]);
    stepRunner(state, 10, steady);
    expect(state.phase).toBe('gameover');
    expect(state.dyingFrame).toBe(0);
    stepRunner(state, 80, steady);
    expect(state.dyingFrame).toBe(0);
    stepRunner(state, 10, steady);
    expect(state.dyingFrame).toBe(1);
    for (let i = 0; i < 5; i++) stepRunner(state, 40, steady);
    expect(state.dyingFrame).toBe(1);
    expect(state.dyingFinished).toBe(true);
  });
});

describe('spawning', () => {
  it('spawns the first group 900 ms into play at x 770', () => {
    const state = playing();
    for (let i = 0; i < 44; i++) stepRunner(state, 20, draws(0.3));
    expect(state.obstacles).toEqual([]);
    stepRunner(state, 20, draws(0.3));
    expect(state.obstacles).toHaveLength(1);
    // It moved by one step in the frame that made it.
    expect(state.obstacles[0].x + state.speed * 20).toBeCloseTo(770, 9);
    expect(state.obstacles[0].x).toBeGreaterThan(760);
  });

  it.each([
    ['a low flyer', [0.1, 0.2], [{ x: 770, kind: 'ptera', width: 46, height: 38, bottomAboveGround: 0 }], 46],
    ['a mid flyer', [0.1, 0.5], [{ x: 770, kind: 'ptera', bottomAboveGround: expect.closeTo(29.5, 9) }], 46],
    ['a high flyer', [0.1, 0.9], [{ x: 770, kind: 'ptera', bottomAboveGround: expect.closeTo(45.95, 9) }], 46],
    [
      'one small cactus',
      [0.5, 0.1, 0.0],
      [{ x: 770, kind: 'cactus', family: 'small', variant: 0, width: 17, height: 35 }],
      17,
    ],
    [
      'three small cacti 2 px apart',
      [0.5, 0.3, 0.9, 0.99, 0.5, 0.0],
      [
        { x: 770, family: 'small', variant: 5 },
        { x: 789, family: 'small', variant: 3 },
        { x: 808, family: 'small', variant: 0 },
      ],
      55,
    ],
    [
      'two large cacti, the second the wide cluster',
      [0.5, 0.7, 0.7, 0.0, 0.99],
      [
        { x: 770, family: 'high', variant: 0, width: 25, height: 50 },
        { x: 797, family: 'high', variant: 3, width: 75, height: 50 },
      ],
      102,
    ],
  ])('%s', (_label, sequence, expected, width) => {
    const state = playing();
    expect(spawnGroup(state, draws(...sequence))).toBe(width);
    expect(state.obstacles).toEqual(expected.map((item) => expect.objectContaining(item)));
  });

  it('makes the wide cluster rare and keeps the small cacti equally likely', () => {
    expect(cactusWeights('high')).toEqual([1, 1, 1, 0.15]);
    expect(cactusWeights('small')).toEqual([1, 1, 1, 1, 1, 1]);
  });

  it('draws the gap to the next group from the group width and the speed', () => {
    // 17 px at 0.32 px/ms: 17 × 5.33 + 150 = 240.67 px shortest, 1.5 times that longest.
    expect(nextGroupDelay(17, 0.32, () => 0)).toBeCloseTo(240.6667 / 0.32, 2);
    expect(nextGroupDelay(17, 0.32, () => 1)).toBeCloseTo((1.5 * 240.6667) / 0.32, 2);
  });

  it('measures the gap from one spawn to the next', () => {
    const state = playing();
    state.timeToNextCloud = Infinity;
    for (let i = 0; i < 45; i++) stepRunner(state, 20, draws(0.3));
    expect(state.obstacles).toHaveLength(1);
    expect(state.obstacleTimer).toBe(0);
    const wait = state.timeToNextGroup;
    let elapsed = 0;
    while (state.obstacles.length < 2 && state.phase === 'playing') {
      stepRunner(state, 10, draws(0.3));
      elapsed += 10;
    }
    expect(elapsed).toBeGreaterThanOrEqual(wait);
    expect(elapsed).toBeLessThan(wait + 10);
  });

  it('drops an obstacle once its right edge is at or left of -10', () => {
    const state = arena([cactus(-26.9 + 0.32), cactus(-27 + 0.32)]);
    stepRunner(state, 1, steady);
    expect(state.obstacles.map((o) => o.x + o.width)).toEqual([expect.closeTo(-9.9, 4)]);
  });
});

describe('clouds', () => {
  it('spawns the first cloud on the first frame of play and moves clouds at 0.05 px/ms whatever the speed', () => {
    const state = playing();
    stepRunner(state, 16, draws(0.9, 0.0, 0.5));
    expect(state.clouds).toEqual([{ x: 770 - 0.05 * 16, y: 15, width: 92, height: 27, variant: 'high' }]);
    state.speed = 1.05;
    state.score = 5000;
    const before = state.clouds[0].x;
    stepRunner(state, 40, steady);
    expect(state.clouds[0].x).toBeCloseTo(before - 2, 9);
  });

  it('waits 2000 to 8000 ms between clouds', () => {
    for (const draw of [0, 0.999]) {
      const state = playing();
      state.timeToNextGroup = Infinity;
      stepRunner(state, 16, () => draw);
      expect(state.timeToNextCloud).toBeCloseTo(2000 + draw * 6000, 6);
    }
  });
});

describe('score, speed and best score', () => {
  it('scores 0.06 per pixel and raises the speed up to 1.05', () => {
    const state = arena([]);
    stepRunner(state, 40, steady);
    expect(state.score).toBeCloseTo(40 * 0.32 * 0.06, 9);
    expect(state.speed).toBeCloseTo(0.32 + state.score / 6000, 12);
    expect(state.distance).toBeCloseTo(state.speed * 40, 9);

    state.score = 4380;
    stepRunner(state, 40, steady);
    expect(state.speed).toBe(1.05);
    stepRunner(state, 40, steady);
    expect(state.speed).toBe(1.05);
  });

  it('raises the best score only when the whole score passes it, and then every time it grows', () => {
    const state = arena([]);
    state.best = 2;
    const changes: number[] = [];
    while (state.score < 6) {
      if (stepRunner(state, 10, steady).bestChanged) changes.push(state.best);
      expect(state.best).toBe(Math.max(2, Math.floor(state.score)));
    }
    expect(changes).toEqual([3, 4, 5, 6]);
  });

  it('restarts after a game over with the clouds and the best score kept', () => {
    const state = playing(7);
    for (let i = 0; i < 100; i++) stepRunner(state, 20, draws(0.9));
    expect(state.clouds.length).toBeGreaterThan(0);
    state.obstacles.push(cactus(62));
    stepRunner(state, 10, draws(0.9));
    expect(state.phase).toBe('gameover');
    const clouds = structuredClone(state.clouds);
    const cloudClock = [state.cloudTimer, state.timeToNextCloud];
    const best = state.best;
    expect(best).toBeGreaterThan(7);

    runnerAction(state);
    expect(state).toMatchObject({
      phase: 'playing',
      score: 0,
      speed: 0.32,
      distance: 0,
      obstacles: [],
      obstacleTimer: 0,
      timeToNextGroup: 900,
      heightOffset: 0,
      onGround: true,
      dyingFrame: 0,
      best,
      clouds,
    });
    expect([state.cloudTimer, state.timeToNextCloud]).toEqual(cloudClock);
  });
});

describe('frame step', () => {
  it.each([
    ['first frame', null, 5000, 16],
    ['a normal frame', 1000, 1016.5, 16.5],
    ['a late frame is capped', 1000, 1500, 40],
    ['exactly the cap', 1000, 1040, 40],
    ['a clock running backwards', 1000, 990, 0],
  ])('%s', (_label, previous, now, step) => {
    expect(frameStep(previous, now)).toBe(step);
  });
});

it('nothing moves on the ready screen', () => {
  const state = createRunnerState();
  stepRunner(state, 40, steady);
  expect(state).toEqual(createRunnerState());
});
