import { useEffect } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import type { MigrationProgress } from '../../bridge/app';
import { ProgressBar } from '../../hud';

const swallow = (event: KeyboardEvent) => {
  event.preventDefault();
  event.stopPropagation();
};

/** Covers the whole window while a move runs; keys are swallowed too, so nothing behind it can be reached. */
export function MoveOverlay({ progress }: { progress: MigrationProgress | null }) {
  const { t } = useTranslation();

  useEffect(() => {
    // A focused button behind the overlay would still answer Enter or Space.
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    window.addEventListener('keydown', swallow, true);
    window.addEventListener('keyup', swallow, true);
    return () => {
      window.removeEventListener('keydown', swallow, true);
      window.removeEventListener('keyup', swallow, true);
    };
  }, []);

  return createPortal(
    <div className="settings-migration-overlay" role="presentation">
      <div className="settings-migration-box" role="status">
        <ProgressBar label={t('settings.game.migrationProgressLabel')} value={progress?.percent ?? 0} />
        {progress && (
          <div className="settings-migration-box__file" title={progress.file}>
            {progress.file}
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}
