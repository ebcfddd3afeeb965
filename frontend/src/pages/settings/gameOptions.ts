// The game options the settings page shows, how the back end's option maps become them, and the
// ordered writer that keeps overlapping writes of one option from landing out of order.
import type { GameOpts } from '../../bridge/app';
import { DEFAULT_GAME_OPTS } from '../../bridge/contract.generated';

export interface GameOptionValues {
  scale: string;
  volume: number;
  autoSave: boolean;
}

export const SCALE_FACTORS = [1, 2, 3, 4, 5, 6] as const;
const BASE_WIDTH = 320;
const BASE_HEIGHT = 240;

export const RESOLUTION_OPTIONS = SCALE_FACTORS.map((factor) => ({
  value: String(factor),
  label: `${BASE_WIDTH * factor}x${BASE_HEIGHT * factor}`,
}));

function text(answer: GameOpts, key: string): string | null {
  const value = answer[key];
  return typeof value === 'string' && value !== '' ? value : null;
}

/**
 * Copies from an options map the values it holds as non-empty texts; anything else keeps the
 * current value. A volume that is not a number keeps the current one, and one outside the
 * slider's range is brought into it.
 */
export function optionsFrom(answer: unknown, current: GameOptionValues): GameOptionValues {
  if (answer === null || typeof answer !== 'object') return current;
  const map = answer as GameOpts;
  const next = { ...current };
  const scale = text(map, 'scale');
  if (scale !== null) next.scale = scale;
  const volumeText = text(map, 'master_volume');
  if (volumeText !== null) {
    const volume = Number(volumeText.trim());
    if (volumeText.trim() !== '' && Number.isFinite(volume))
      next.volume = Math.round(Math.min(100, Math.max(0, volume)));
  }
  const autoSave = text(map, 'auto_save');
  if (autoSave !== null) next.autoSave = autoSave === 'true';
  return next;
}

/** The back end's defaults, so a page whose options have not loaded shows those. */
export const DEFAULT_GAME_OPTIONS: GameOptionValues = optionsFrom(DEFAULT_GAME_OPTS, {
  scale: '',
  volume: 0,
  autoSave: false,
});

export interface LatestWriter<T> {
  /** Writes `value` now, or after the write under way, replacing any value already waiting. */
  push(value: T): void;
  /** Resolves once the write under way and any waiting value have been written. */
  idle(): Promise<void>;
}

/**
 * Each back-end call runs on a thread of its own, so two writes sent together can finish in either
 * order. This keeps at most one write of an option under way; positions passed meanwhile collapse
 * into the latest, which is sent when the write settles unless it equals what was just written.
 * A failed write drops the position waiting behind it and calls `onFailure`: the page then shows
 * what is stored instead, and a waiting write landing later would make that untrue.
 */
export function createLatestWriter<T>(
  send: (value: T) => Promise<unknown>,
  onFailure: (reason: unknown) => void = () => {},
): LatestWriter<T> {
  let inFlight: Promise<void> | null = null;
  let waiting: { value: T } | null = null;

  const start = (value: T) => {
    // A synchronous throw of `send` becomes a failed write, like a rejection.
    const call = new Promise<unknown>((resolve) => resolve(send(value)));
    inFlight = call
      .then(
        () => true,
        (reason: unknown) => {
          waiting = null;
          onFailure(reason);
          return false;
        },
      )
      .then((written) => {
        const next = waiting;
        waiting = null;
        inFlight = null;
        if (written && next && !Object.is(next.value, value)) start(next.value);
      });
  };

  return {
    push(value) {
      if (inFlight) waiting = { value };
      else start(value);
    },
    async idle() {
      while (inFlight) await inFlight;
    },
  };
}
