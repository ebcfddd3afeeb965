// What the page makes of the back end's answers: the text of a failure and the shape of a
// progress record.
import type {
  CompatibilityLayerOption,
  CompatibilityLayers,
  DownloadProgress,
  LauncherUpdateProgress,
  MigrationProgress,
  VerifyProgress,
} from '../bridge/app';

/** The bridge rejects with the back end's text, which is shown unchanged; anything else as best it can be. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/** The members a progress record must have, with the kind of each. */
export type RecordShape<P> = { readonly [K in keyof P]-?: 'string' | 'number' };

export const DOWNLOAD_PROGRESS: RecordShape<DownloadProgress> = { stage: 'string', percent: 'number' };
export const LAUNCHER_UPDATE_PROGRESS: RecordShape<LauncherUpdateProgress> = { stage: 'string', percent: 'number' };
export const VERIFY_PROGRESS: RecordShape<VerifyProgress> = { stage: 'string', percent: 'number' };
export const MIGRATION_PROGRESS: RecordShape<MigrationProgress> = {
  current: 'number',
  total: 'number',
  percent: 'number',
  file: 'string',
};

/** The payload as a record of `shape`, or null when a member is missing or of another kind. */
export function progressRecord<P>(payload: unknown, shape: RecordShape<P>): P | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const members = payload as Record<string, unknown>;
  const names = Object.keys(shape) as (keyof P & string)[];
  if (names.some((name) => typeof members[name] !== shape[name])) return null;
  return Object.fromEntries(names.map((name) => [name, members[name]])) as P;
}

const LAYER_KINDS: readonly string[] = ['wine', 'proton', 'umu'];

function layerOption(value: unknown): CompatibilityLayerOption | null {
  if (typeof value !== 'object' || value === null) return null;
  const { kind, path, name } = value as Record<string, unknown>;
  if (typeof kind !== 'string' || !LAYER_KINDS.includes(kind)) return null;
  if (typeof path !== 'string' || path === '' || typeof name !== 'string') return null;
  return { kind: kind as CompatibilityLayerOption['kind'], path, name };
}

/**
 * The answer of GetCompatibilityLayers or SetCompatibilityLayer, or null when it is not one: the
 * settings row is drawn from it, so an answer it cannot draw is treated like a failed call. A
 * detected layer it cannot use is left out rather than failing the whole answer.
 */
export function compatibilityLayersRecord(value: unknown): CompatibilityLayers | null {
  if (typeof value !== 'object' || value === null) return null;
  const { needed, choice, automatic, detected, problem } = value as Record<string, unknown>;
  if (typeof needed !== 'boolean' || typeof choice !== 'string' || typeof automatic !== 'string') return null;
  if (!Array.isArray(detected) || typeof problem !== 'string') return null;
  return {
    needed,
    choice,
    automatic,
    detected: detected.map(layerOption).filter((option): option is CompatibilityLayerOption => option !== null),
    problem,
  };
}

export type Settled<T> = { ok: true; value: T } | { ok: false; error: string };

/** Runs a bound call and settles with its value or its error's text; a synchronous throw counts as a failure. */
export function settle<T>(call: () => Promise<T>): Promise<Settled<T>> {
  return new Promise<T>((resolve) => resolve(call())).then(
    (value): Settled<T> => ({ ok: true, value }),
    (reason: unknown): Settled<T> => ({ ok: false, error: errorText(reason) }),
  );
}
