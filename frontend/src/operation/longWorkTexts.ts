// The live region's words for each kind of long work, from the catalogue. A failure says only that
// the work failed: the page shows the back end's reason in an alert of its own, read at once.
import type { TFunction } from 'i18next';
import { clampPercent } from '../hud/ProgressBar';

export type LongWorkEnd = { ok: true; value: unknown } | { ok: false };

export interface LongWorkTexts<P> {
  /** The step under way and its percent; `null` before the first record of a run. */
  progress: (record: P | null) => string;
  end: (outcome: LongWorkEnd) => string;
}

interface Staged {
  stage?: string;
  percent: number;
}

function percentText(t: TFunction, step: string, record: Staged | null): string {
  return t('longWork.progress', { step, percent: Math.floor(clampPercent(record?.percent ?? 0)) });
}

/** A game install, update or install of a chosen version. */
export function installTexts(t: TFunction): LongWorkTexts<Staged> {
  return {
    progress: (record) => percentText(t, t(`longWork.install.${record?.stage ?? 'downloading'}`), record),
    end: (outcome) => t(outcome.ok ? 'longWork.install.finished' : 'longWork.install.failed'),
  };
}

export function moveTexts(t: TFunction): LongWorkTexts<Staged> {
  return {
    progress: (record) => percentText(t, t('longWork.move.moving'), record),
    end: (outcome) => t(outcome.ok ? 'longWork.move.finished' : 'longWork.move.failed'),
  };
}

/** A check or repair of the game files; a finished one says what it found (`result` of its report). */
export function filesCheckTexts(
  t: TFunction,
  repairing: () => boolean,
  result: (value: unknown) => string,
): LongWorkTexts<Staged> {
  return {
    progress: (record) =>
      percentText(t, t(`longWork.files.${record?.stage ?? (repairing() ? 'repairing' : 'verifying')}`), record),
    end: (outcome) => {
      if (!outcome.ok) return t(repairing() ? 'longWork.files.repairFailed' : 'longWork.files.checkFailed');
      return t(repairing() ? 'longWork.files.repaired' : 'longWork.files.checked', { result: result(outcome.value) });
    },
  };
}

export function launcherUpdateTexts(t: TFunction): LongWorkTexts<Staged> {
  return {
    progress: (record) => percentText(t, t(`longWork.launcher.${record?.stage ?? 'downloading'}`), record),
    end: (outcome) => t(outcome.ok ? 'longWork.launcher.finished' : 'longWork.launcher.failed'),
  };
}
