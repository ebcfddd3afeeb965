import { useTranslation } from 'react-i18next';
import type { MigrationProgress, VerifyProgress } from '../../bridge/app';
import { HudBlockingOverlay, ProgressBar } from '../../hud';

/** Covers the whole window while a move runs; keys are held back too, so nothing behind it can be reached. */
export function MoveOverlay({
  progress,
  returnFocus,
}: {
  progress: MigrationProgress | null;
  returnFocus?: () => HTMLElement | null;
}) {
  const { t } = useTranslation();
  return (
    <HudBlockingOverlay name="settings-migration" blockKeys returnFocus={returnFocus}>
      <ProgressBar label={t('settings.game.migrationProgressLabel')} value={progress?.percent ?? 0} />
      {progress && (
        <div className="settings-migration-box__file" title={progress.file}>
          {progress.file}
        </div>
      )}
    </HudBlockingOverlay>
  );
}

/** Covers the whole window while the game files are checked or repaired. */
export function VerifyOverlay({
  progress,
  repairing,
  returnFocus,
}: {
  progress: VerifyProgress | null;
  repairing: boolean;
  returnFocus?: () => HTMLElement | null;
}) {
  const { t } = useTranslation();
  const label =
    repairing && progress?.stage !== 'verifying'
      ? 'settings.game.repairProgressLabel'
      : 'settings.game.verifyProgressLabel';
  return (
    <HudBlockingOverlay name="settings-verify" blockKeys returnFocus={returnFocus}>
      <ProgressBar label={t(label)} value={progress?.percent ?? 0} />
    </HudBlockingOverlay>
  );
}
