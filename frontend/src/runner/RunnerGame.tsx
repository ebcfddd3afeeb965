import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { readBestScore, writeBestScore } from '../bridge/storage';
import { currentMotion, watchMotion, type Motion } from '../motion/motion';
import { HudButton } from '../hud';
import { holdFocus } from '../hud/focusTrap';
import { CrossIcon } from '../hud/icons';
import {
  CANVAS_HEIGHT,
  CANVAS_WIDTH,
  CACTUS_FRAMES,
  GROUND_STRIP_TOP,
  GROUND_STRIP_WIDTH,
  GROUND_Y,
  PLAYER_X,
  SHEETS,
  createRunnerState,
  flyerFrame,
  frameStep,
  groundOffset,
  playerSprite,
  runnerAction,
  scoreLine,
  setDuck,
  stepRunner,
  type Frame,
  type RunnerState,
  type SheetName,
} from './simulation';
import noWalkUrl from './sprites/no_walk.png';
import runUrl from './sprites/run.png';
import duckUrl from './sprites/duck.png';
import deadUrl from './sprites/dead.png';
import cactusSmallUrl from './sprites/cactus_small.png';
import cactusLargeUrl from './sprites/cactus_large.png';
import flyerUrl from './sprites/flyer.png';
import cloudSmallUrl from './sprites/cloud_small.png';
import cloudLargeUrl from './sprites/cloud_large.png';
import groundUrl from './sprites/ground.png';
import './RunnerGame.css';

const SHEET_URLS: Record<SheetName, string> = {
  noWalk: noWalkUrl,
  run: runUrl,
  duck: duckUrl,
  dead: deadUrl,
  cactusSmall: cactusSmallUrl,
  cactusHigh: cactusLargeUrl,
  flyer: flyerUrl,
  cloudSmall: cloudSmallUrl,
  cloudLarge: cloudLargeUrl,
  ground: groundUrl,
};

const TEXT_COLOUR = 'rgba(234, 246, 248, 0.9)';
const BRIGHT = '#eaf6f8';
const SHADE = 'rgba(5, 8, 13, 0.55)';
const MONO_14 = '14px "Share Tech Mono", monospace';
const MONO_12 = '12px "Share Tech Mono", monospace';
const DISPLAY_18 = 'bold 18px "Orbitron", sans-serif';
// The lowered drawing of the large cacti sits them into the ground strip; their box does not move.
const HIGH_CACTUS_DROP = 2;

type Sheets = Record<SheetName, HTMLImageElement>;

function loadSheets(): Sheets {
  const sheets = {} as Sheets;
  for (const name of Object.keys(SHEET_URLS) as SheetName[]) {
    const image = new Image();
    image.src = SHEET_URLS[name];
    sheets[name] = image;
  }
  return sheets;
}

const loaded = (image: HTMLImageElement) => image.complete && image.naturalWidth > 0;

/** Draws one frame with its bottom-left corner at (x, bottom); skipped until the sheet has loaded. */
function drawFrame(ctx: CanvasRenderingContext2D, image: HTMLImageElement, frame: Frame, x: number, bottom: number) {
  if (!loaded(image)) return;
  ctx.drawImage(image, frame.x, 0, frame.width, frame.height, x, bottom - frame.height, frame.width, frame.height);
}

function drawScene(ctx: CanvasRenderingContext2D, state: RunnerState, sheets: Sheets, clock: number): void {
  ctx.clearRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);

  for (const cloud of state.clouds) {
    const image = cloud.variant === 'small' ? sheets.cloudSmall : sheets.cloudLarge;
    if (loaded(image)) ctx.drawImage(image, cloud.x, cloud.y, cloud.width, cloud.height);
  }
  if (loaded(sheets.ground)) {
    for (let x = groundOffset(state.distance); x < CANVAS_WIDTH; x += GROUND_STRIP_WIDTH) {
      ctx.drawImage(sheets.ground, x, GROUND_STRIP_TOP);
    }
  }

  for (const obstacle of state.obstacles) {
    if (obstacle.kind === 'ptera') {
      const frame = SHEETS.flyer.frames[flyerFrame(clock)];
      drawFrame(ctx, sheets.flyer, frame, obstacle.x, GROUND_Y - obstacle.bottomAboveGround);
    } else {
      const frames = CACTUS_FRAMES[obstacle.family];
      const frame = frames[obstacle.variant % frames.length];
      const image = obstacle.family === 'high' ? sheets.cactusHigh : sheets.cactusSmall;
      const drop = obstacle.family === 'high' ? HIGH_CACTUS_DROP : 0;
      drawFrame(ctx, image, frame, obstacle.x, GROUND_Y + drop);
    }
  }

  const sprite = playerSprite(state);
  drawFrame(
    ctx,
    sheets[sprite.sheet],
    SHEETS[sprite.sheet].frames[sprite.frame],
    PLAYER_X,
    GROUND_Y + state.heightOffset,
  );

  ctx.textAlign = 'left';
  ctx.font = MONO_14;
  ctx.fillStyle = TEXT_COLOUR;
  ctx.fillText(scoreLine(state), 12, 24);

  if (state.phase !== 'playing') {
    ctx.fillStyle = SHADE;
    ctx.fillRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
    ctx.textAlign = 'center';
    ctx.fillStyle = BRIGHT;
    const ready = state.phase === 'ready';
    ctx.font = DISPLAY_18;
    ctx.fillText(ready ? 'PRESS SPACE OR CLICK TO START' : `GAME OVER — SCORE ${Math.floor(state.score)}`, 380, 120);
    ctx.font = MONO_12;
    ctx.fillText(ready ? 'HOLD ARROW DOWN TO DUCK UNDER LOW FLYERS' : 'PRESS SPACE OR CLICK TO RETRY', 380, 146);
  }
}

const ACTION_KEYS = new Set([' ', 'Spacebar', 'ArrowUp']);
const DUCK_KEYS = new Set(['ArrowDown', 's', 'S']);

export interface RunnerGameProps {
  onClose: () => void;
}

export function RunnerGame({ onClose }: RunnerGameProps) {
  const { t } = useTranslation();
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const stateRef = useRef<RunnerState | null>(null);
  // The latest callback, so a new function from the parent does not restart the game.
  const onCloseRef = useRef(onClose);
  useEffect(() => {
    onCloseRef.current = onClose;
  });

  // The game lies over the whole window: the keyboard stays in it until it closes. The box itself
  // takes the focus, so Space plays rather than pressing the close button.
  useEffect(() => {
    const box = boxRef.current;
    return box ? holdFocus(box, { initialFocus: () => box }) : undefined;
  }, []);

  useEffect(() => {
    const state = createRunnerState(readBestScore());
    stateRef.current = state;
    const sheets = loadSheets();
    const ctx = canvasRef.current?.getContext('2d') ?? null;
    if (ctx) ctx.imageSmoothingEnabled = false;

    let previous: number | null = null;
    let request: number | null = null;
    const frame = (now: number) => {
      const step = frameStep(previous, now);
      previous = now;
      if (stepRunner(state, step, Math.random).bestChanged) writeBestScore(state.best);
      if (ctx) drawScene(ctx, state, sheets, now);
      request = requestAnimationFrame(frame);
    };
    // The game is the player's own choice, so the motion setting leaves it alone; but it waits, where
    // it is, while the window is away or the page at rest, and picks up with a first step, not a jump.
    const play = () => {
      if (request !== null) return;
      previous = null;
      request = requestAnimationFrame(frame);
    };
    const pause = () => {
      if (request !== null) cancelAnimationFrame(request);
      request = null;
    };
    const follow = (motion: Motion) => (motion.awake ? play() : pause());
    const unwatch = watchMotion(follow);
    follow(currentMotion());

    const onKeyDown = (event: KeyboardEvent) => {
      if (ACTION_KEYS.has(event.key) || event.code === 'Space') {
        event.preventDefault();
        runnerAction(state);
      } else if (DUCK_KEYS.has(event.key)) {
        event.preventDefault();
        setDuck(state, true);
      } else if (event.key === 'Escape') {
        onCloseRef.current();
      }
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (DUCK_KEYS.has(event.key)) setDuck(state, false);
    };
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    return () => {
      unwatch();
      pause();
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('keyup', onKeyUp);
      stateRef.current = null;
    };
  }, []);

  return (
    <div className="easter-egg-overlay">
      <div ref={boxRef} className="easter-egg-box" tabIndex={-1}>
        <canvas
          ref={canvasRef}
          className="easter-egg-canvas"
          role="img"
          aria-label={t('labels.runner')}
          width={CANVAS_WIDTH}
          height={CANVAS_HEIGHT}
          onClick={() => {
            if (stateRef.current) runnerAction(stateRef.current);
          }}
        />
        <HudButton
          variant="ghost"
          iconOnly
          className="easter-egg-close"
          aria-label={t('labels.closeRunner')}
          icon={<CrossIcon />}
          onClick={() => onCloseRef.current()}
        />
      </div>
    </div>
  );
}
