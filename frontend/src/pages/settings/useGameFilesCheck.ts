import type { TFunction } from 'i18next';
import { useCallback, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { RepairGameFiles, VerifyGameFiles, type GameFilesReport, type VerifyProgress } from '../../bridge/app';
import { filesCheckTexts } from '../../operation/longWorkTexts';
import { useBlockingOperation } from '../../operation/useBlockingOperation';

export interface GameFilesCheckControl {
  /** The overlay is up. */
  busy: boolean;
  /** Which run the overlay belongs to. */
  repairing: boolean;
  progress: VerifyProgress | null;
  /** The last report, until the next run fails. */
  report: GameFilesReport | null;
  /** The back end's text of the last failed verify or repair. */
  error: string | null;
  verify: () => Promise<void>;
  repair: () => Promise<void>;
}

/** How many files a report finds damaged. */
export function damagedCount(report: GameFilesReport): number {
  return report.missing.length + report.changed.length;
}

/** What a report found, in one sentence. */
export function reportText(t: TFunction, report: GameFilesReport): string {
  const damaged = damagedCount(report);
  if (!report.hasManifest) return t('settings.game.verifyNoRecord');
  return damaged === 0
    ? t('settings.game.verifyIntact', { count: report.checked })
    : t('settings.game.verifyDamaged', { count: damaged });
}

/** Checking the installed files, and repairing them, both behind the blocking overlay. */
export function useGameFilesCheck(): GameFilesCheckControl {
  const { t } = useTranslation();
  // Which run the announcement belongs to, known from the moment the run starts.
  const repairingRun = useRef(false);
  const operation = useBlockingOperation(
    'install:verify-progress',
    filesCheckTexts(
      t,
      () => repairingRun.current,
      (value) => reportText(t, value as GameFilesReport),
    ),
  );
  const [report, setReport] = useState<GameFilesReport | null>(null);
  const [repairing, setRepairing] = useState(false);
  const { run, isRunning } = operation;

  const start = useCallback(
    async (work: () => Promise<GameFilesReport>, isRepair: boolean) => {
      if (isRunning()) return;
      repairingRun.current = isRepair;
      setRepairing(isRepair);
      const outcome = await run(work);
      // A failed run leaves no report standing: what it said may no longer be true.
      setReport(outcome.done ? outcome.value : null);
    },
    [isRunning, run],
  );

  const verify = useCallback(() => start(VerifyGameFiles, false), [start]);
  const repair = useCallback(() => start(RepairGameFiles, true), [start]);

  return {
    busy: operation.busy,
    repairing,
    progress: operation.progress,
    report,
    error: operation.error,
    verify,
    repair,
  };
}
