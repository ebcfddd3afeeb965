// The runner's rules, kept free of the DOM and of any clock: a state is advanced by a frame time
// and every random choice comes from the source passed in, so runs can be replayed in tests.

export const CANVAS_WIDTH = 760;
export const CANVAS_HEIGHT = 240;
export const GROUND_Y = 200;
export const GROUND_STRIP_TOP = 190;
export const GROUND_STRIP_WIDTH = 1200;
export const PLAYER_X = 60;

export const GRAVITY = 0.003;
export const JUMP_SPEED = -0.95;
export const START_SPEED = 0.32;
export const MAX_SPEED = 1.05;
export const SPEED_SCORE_DIVISOR = 6000;
export const SCORE_PER_PIXEL = 0.06;

export const MAX_STEP = 40;
export const FIRST_STEP = 16;
export const REFERENCE_FRAME = 1000 / 60;

export const FIRST_GROUP_DELAY = 900;
export const GAP_FIXED = 150;
export const GAP_SPREAD = 1.5;
export const CACTUS_SPACING = 2;
export const SPAWN_X = CANVAS_WIDTH + 10;
export const REMOVAL_EDGE = -10;
export const HITBOX_INSET = 0.15;

export const RUN_FRAME_TIME = 90;
export const DYING_FRAME_TIME = 90;
export const DYING_LAST_FRAME = 1;
export const FLYER_FRAME_TIME = 150;

export const CLOUD_SPEED = 0.05;
export const CLOUD_MIN_TRAVEL = 100;
export const CLOUD_MAX_TRAVEL = 400;
export const CLOUD_MIN_Y = 15;
export const CLOUD_MAX_Y = 110;

export const FLYER_CHANCE = 0.2;
export const SMALL_FAMILY_CHANCE = 0.65;
export const WIDE_FRAME_FACTOR = 1.4;
export const WIDE_FRAME_WEIGHT = 0.15;

/** A uniform draw in [0, 1). */
export type RandomSource = () => number;

export interface Size {
  width: number;
  height: number;
}

export interface Frame extends Size {
  x: number;
}

export const PLAYER_SIZE: Size = { width: 44, height: 47 };
export const DUCK_SIZE: Size = { width: 59, height: 30 };
export const FLYER_SIZE: Size = { width: 46, height: 38 };

export type CactusFamily = 'small' | 'high';

/** The running and the dying player share one layout: two 44 × 47 frames, 5 px apart. */
const STANDING_FRAMES = [
  { x: 0, width: 44, height: 47 },
  { x: 49, width: 44, height: 47 },
];

/** Frames of the sprite sheets, as x offset, width and height; every frame starts at y 0. */
export const SHEETS = {
  noWalk: { width: 44, height: 47, frames: [{ x: 0, width: 44, height: 47 }] },
  run: {
    width: 93,
    height: 47,
    frames: STANDING_FRAMES,
  },
  duck: {
    width: 123,
    height: 30,
    frames: [
      { x: 0, width: 59, height: 30 },
      { x: 64, width: 59, height: 30 },
    ],
  },
  dead: {
    width: 93,
    height: 47,
    frames: STANDING_FRAMES,
  },
  cactusSmall: {
    width: 127,
    height: 35,
    frames: [0, 22, 44, 66, 88, 110].map((x) => ({ x, width: 17, height: 35 })),
  },
  cactusHigh: {
    width: 165,
    height: 50,
    frames: [
      { x: 0, width: 25, height: 50 },
      { x: 30, width: 24, height: 50 },
      { x: 60, width: 25, height: 50 },
      { x: 90, width: 75, height: 50 },
    ],
  },
  flyer: {
    width: 96,
    height: 38,
    frames: [
      { x: 0, width: 46, height: 38 },
      { x: 50, width: 46, height: 38 },
    ],
  },
  cloudSmall: { width: 46, height: 13, frames: [{ x: 0, width: 46, height: 13 }] },
  cloudLarge: { width: 92, height: 27, frames: [{ x: 0, width: 92, height: 27 }] },
  ground: { width: 1200, height: 12, frames: [{ x: 0, width: 1200, height: 12 }] },
} as const satisfies Record<string, Size & { frames: readonly Frame[] }>;

export type SheetName = keyof typeof SHEETS;

export const CACTUS_FRAMES: Record<CactusFamily, readonly Frame[]> = {
  small: SHEETS.cactusSmall.frames,
  high: SHEETS.cactusHigh.frames,
};

export type FlyerHeight = 'low' | 'mid' | 'high';

const PLAYER_HITBOX_TOP_ABOVE_GROUND = PLAYER_SIZE.height * (1 - HITBOX_INSET); // 39.95
const DUCK_HITBOX_TOP_ABOVE_GROUND = DUCK_SIZE.height * (1 - HITBOX_INSET); // 25.5

/** Bottom above ground of each flyer height: "mid" clears a ducking player, "high" a running one. */
export const FLYER_BOTTOMS: Record<FlyerHeight, number> = {
  low: 0,
  mid: DUCK_HITBOX_TOP_ABOVE_GROUND + 4,
  high: PLAYER_HITBOX_TOP_ABOVE_GROUND + 6,
};

export interface Obstacle {
  x: number;
  width: number;
  height: number;
  kind: 'cactus' | 'ptera';
  variant: number;
  family: CactusFamily;
  bottomAboveGround: number;
}

export type CloudVariant = 'small' | 'high';

export interface Cloud {
  x: number;
  y: number;
  width: number;
  height: number;
  variant: CloudVariant;
}

export type Phase = 'ready' | 'playing' | 'gameover';

export interface RunnerState {
  phase: Phase;
  /** 0 on the ground, negative in the air. */
  heightOffset: number;
  verticalSpeed: number;
  onGround: boolean;
  duckHeld: boolean;
  runFrame: number;
  runTimer: number;
  dyingFrame: number;
  dyingTimer: number;
  dyingFinished: boolean;
  obstacles: Obstacle[];
  obstacleTimer: number;
  timeToNextGroup: number;
  clouds: Cloud[];
  cloudTimer: number;
  timeToNextCloud: number;
  distance: number;
  speed: number;
  score: number;
  best: number;
}

export function createRunnerState(best = 0): RunnerState {
  return {
    phase: 'ready',
    heightOffset: 0,
    verticalSpeed: 0,
    onGround: true,
    duckHeld: false,
    runFrame: 0,
    runTimer: 0,
    dyingFrame: 0,
    dyingTimer: 0,
    dyingFinished: false,
    obstacles: [],
    obstacleTimer: 0,
    timeToNextGroup: FIRST_GROUP_DELAY,
    clouds: [],
    cloudTimer: 0,
    timeToNextCloud: 0,
    distance: 0,
    speed: START_SPEED,
    score: 0,
    best: Math.max(0, Math.floor(best)) || 0,
  };
}

/** Clears a run; clouds and the best score carry over into the next one. */
function resetRun(state: RunnerState): void {
  state.heightOffset = 0;
  state.verticalSpeed = 0;
  state.onGround = true;
  state.duckHeld = false;
  state.runFrame = 0;
  state.runTimer = 0;
  state.dyingFrame = 0;
  state.dyingTimer = 0;
  state.dyingFinished = false;
  state.obstacles = [];
  state.obstacleTimer = 0;
  state.timeToNextGroup = FIRST_GROUP_DELAY;
  state.distance = 0;
  state.speed = START_SPEED;
  state.score = 0;
}

/** Space, ArrowUp or a click: start, restart, or jump from the ground. */
export function runnerAction(state: RunnerState): void {
  switch (state.phase) {
    case 'ready':
      state.phase = 'playing';
      return;
    case 'gameover':
      resetRun(state);
      state.phase = 'playing';
      return;
    case 'playing':
      if (state.onGround) {
        state.verticalSpeed = JUMP_SPEED;
        state.onGround = false;
      }
  }
}

export function setDuck(state: RunnerState, held: boolean): void {
  state.duckHeld = held;
}

/** Time to advance for a frame at `now`, given the previous frame's timestamp (null on the first). */
export function frameStep(previous: number | null, now: number): number {
  if (previous === null) return FIRST_STEP;
  const elapsed = now - previous;
  // A clock that runs backwards (or NaN) must not move the game backwards.
  if (!(elapsed > 0)) return 0;
  return Math.min(MAX_STEP, elapsed);
}

export function uniform(random: RandomSource, min: number, max: number): number {
  return min + random() * (max - min);
}

/** Index drawn with probability proportional to its weight. */
export function weightedIndex(weights: readonly number[], random: RandomSource): number {
  const total = weights.reduce((sum, weight) => sum + weight, 0);
  let draw = random() * total;
  for (let i = 0; i < weights.length; i++) {
    draw -= weights[i];
    if (draw < 0) return i;
  }
  return weights.length - 1;
}

/** Frames much wider than their family's average come rarely. */
export function cactusWeights(family: CactusFamily): number[] {
  const frames = CACTUS_FRAMES[family];
  const average = frames.reduce((sum, frame) => sum + frame.width, 0) / frames.length;
  return frames.map((frame) => (frame.width > WIDE_FRAME_FACTOR * average ? WIDE_FRAME_WEIGHT : 1));
}

/** Adds one group of obstacles at the spawn edge and returns its width in pixels. */
export function spawnGroup(state: RunnerState, random: RandomSource): number {
  if (random() < FLYER_CHANCE) {
    const draw = random();
    const height: FlyerHeight = draw < 0.34 ? 'low' : draw < 0.67 ? 'mid' : 'high';
    state.obstacles.push({
      x: SPAWN_X,
      width: FLYER_SIZE.width,
      height: FLYER_SIZE.height,
      kind: 'ptera',
      variant: 0,
      family: 'small',
      bottomAboveGround: FLYER_BOTTOMS[height],
    });
    return FLYER_SIZE.width;
  }

  const family: CactusFamily = random() < SMALL_FAMILY_CHANCE ? 'small' : 'high';
  const countDraw = random();
  const count = family === 'small' ? (countDraw < 0.5 ? 1 : countDraw < 0.8 ? 2 : 3) : countDraw < 0.65 ? 1 : 2;
  const weights = cactusWeights(family);
  let x = SPAWN_X;
  for (let i = 0; i < count; i++) {
    const variant = weightedIndex(weights, random);
    const frame = CACTUS_FRAMES[family][variant];
    state.obstacles.push({
      x,
      width: frame.width,
      height: frame.height,
      kind: 'cactus',
      variant,
      family,
      bottomAboveGround: 0,
    });
    x += frame.width + CACTUS_SPACING;
  }
  return x - CACTUS_SPACING - SPAWN_X;
}

/** Time from one group's spawn to the next, from the group's width and the current speed. */
export function nextGroupDelay(groupWidth: number, speed: number, random: RandomSource): number {
  const perFrame = speed * REFERENCE_FRAME;
  const shortest = groupWidth * perFrame + GAP_FIXED;
  return uniform(random, shortest, shortest * GAP_SPREAD) / speed;
}

export function spawnCloud(state: RunnerState, random: RandomSource): void {
  const variant: CloudVariant = random() < 0.6 ? 'small' : 'high';
  const size = variant === 'small' ? SHEETS.cloudSmall : SHEETS.cloudLarge;
  state.clouds.push({
    x: SPAWN_X,
    y: uniform(random, CLOUD_MIN_Y, CLOUD_MAX_Y),
    width: size.width,
    height: size.height,
    variant,
  });
}

export function nextCloudDelay(random: RandomSource): number {
  return uniform(random, CLOUD_MIN_TRAVEL, CLOUD_MAX_TRAVEL) / CLOUD_SPEED;
}

export interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export function isDucking(state: RunnerState): boolean {
  return state.duckHeld && state.onGround;
}

/** The player's sprite size as drawn while playing. */
export function playerSize(state: RunnerState): Size {
  return isDucking(state) ? DUCK_SIZE : PLAYER_SIZE;
}

export function playerHitbox(state: RunnerState): Box {
  const { width, height } = playerSize(state);
  const top = GROUND_Y - height + state.heightOffset;
  return {
    left: PLAYER_X + width * HITBOX_INSET,
    right: PLAYER_X + width * (1 - HITBOX_INSET),
    top: top + height * HITBOX_INSET,
    bottom: top + height * (1 - HITBOX_INSET),
  };
}

export function obstacleBox(obstacle: Obstacle): Box {
  const bottom = GROUND_Y - obstacle.bottomAboveGround;
  return { left: obstacle.x, right: obstacle.x + obstacle.width, top: bottom - obstacle.height, bottom };
}

export function touches(a: Box, b: Box): boolean {
  return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}

export interface StepResult {
  /** The best score changed in this step and should be stored. */
  bestChanged: boolean;
}

const gone = (item: { x: number; width: number }) => item.x + item.width <= REMOVAL_EDGE;

/** Advances the game by `step` ms. */
export function stepRunner(state: RunnerState, step: number, random: RandomSource): StepResult {
  const result: StepResult = { bestChanged: false };
  if (state.phase === 'playing') {
    state.score += step * state.speed * SCORE_PER_PIXEL;
    state.speed = Math.min(MAX_SPEED, START_SPEED + state.score / SPEED_SCORE_DIVISOR);
    state.distance += state.speed * step;

    const whole = Math.floor(state.score);
    if (whole > state.best) {
      state.best = whole;
      result.bestChanged = true;
    }

    state.verticalSpeed += GRAVITY * step;
    state.heightOffset += state.verticalSpeed * step;
    if (state.heightOffset >= 0) {
      state.heightOffset = 0;
      state.verticalSpeed = 0;
      state.onGround = true;
    }

    if (state.onGround) {
      state.runTimer += step;
      if (state.runTimer >= RUN_FRAME_TIME) {
        state.runTimer = 0;
        state.runFrame += 1;
      }
    }

    state.obstacleTimer += step;
    if (state.obstacleTimer >= state.timeToNextGroup) {
      state.obstacleTimer = 0;
      const width = spawnGroup(state, random);
      state.timeToNextGroup = nextGroupDelay(width, state.speed, random);
    }

    state.cloudTimer += step;
    if (state.cloudTimer >= state.timeToNextCloud) {
      state.cloudTimer = 0;
      spawnCloud(state, random);
      state.timeToNextCloud = nextCloudDelay(random);
    }

    for (const cloud of state.clouds) cloud.x -= CLOUD_SPEED * step;
    for (const obstacle of state.obstacles) obstacle.x -= state.speed * step;
    state.clouds = state.clouds.filter((cloud) => !gone(cloud));
    state.obstacles = state.obstacles.filter((obstacle) => !gone(obstacle));

    const player = playerHitbox(state);
    if (state.obstacles.some((obstacle) => touches(player, obstacleBox(obstacle)))) {
      state.phase = 'gameover';
      state.dyingFrame = 0;
      state.dyingTimer = 0;
      state.dyingFinished = false;
    }
  } else if (state.phase === 'gameover' && !state.dyingFinished) {
    state.dyingTimer += step;
    if (state.dyingTimer >= DYING_FRAME_TIME) {
      state.dyingTimer = 0;
      if (state.dyingFrame < DYING_LAST_FRAME) state.dyingFrame += 1;
      else state.dyingFinished = true;
    }
  }
  return result;
}

/** Left edge of the first ground strip copy; copies follow every strip width. */
export function groundOffset(distance: number): number {
  return -(((distance % GROUND_STRIP_WIDTH) + GROUND_STRIP_WIDTH) % GROUND_STRIP_WIDTH);
}

/** The flyer's wing frame follows the page clock, so it keeps flapping after a game over. */
export function flyerFrame(clock: number): number {
  return Math.floor(clock / FLYER_FRAME_TIME) % 2;
}

export interface PlayerSprite {
  sheet: 'noWalk' | 'run' | 'duck' | 'dead';
  frame: number;
}

export function playerSprite(state: RunnerState): PlayerSprite {
  if (state.phase === 'ready') return { sheet: 'noWalk', frame: 0 };
  if (state.phase === 'gameover') return { sheet: 'dead', frame: state.dyingFrame };
  if (isDucking(state)) return { sheet: 'duck', frame: state.runFrame % 2 };
  return { sheet: 'run', frame: state.runFrame % 2 };
}

export function scoreLine(state: RunnerState): string {
  return `HI ${state.best}   SCORE ${Math.floor(state.score)}`;
}
