// The local-storage keys of the front end, and their reading rules. Storage can be missing or
// refuse access (a locked-down profile), so every access is guarded.

export const STORAGE_KEYS = {
  autoUpdate: 'quorvalix.autoUpdate',
  multiInstance: 'quorvalix.multiInstance',
  runnerBestScore: 'easterEggRunner.bestScore',
  language: 'quorvalix.language',
  motion: 'quorvalix.motion',
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

export function readStored(key: StorageKey): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Returns false when the value could not be stored. */
export function writeStored(key: StorageKey, value: string): boolean {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

/** Only the exact text "true" is on. */
export function readFlag(key: StorageKey): boolean {
  return readStored(key) === 'true';
}

export function writeFlag(key: StorageKey, on: boolean): boolean {
  return writeStored(key, on ? 'true' : 'false');
}

/** A whole number, or 0 when absent or not a number. */
export function readBestScore(): number {
  const raw = readStored(STORAGE_KEYS.runnerBestScore);
  if (raw === null || !/^\s*\d+\s*$/.test(raw)) return 0;
  const value = Number(raw);
  return Number.isSafeInteger(value) ? value : 0;
}

export function writeBestScore(score: number): boolean {
  return writeStored(STORAGE_KEYS.runnerBestScore, String(Math.floor(score)));
}
