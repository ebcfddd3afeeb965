import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import type { GameFilesReport } from '../../bridge/app';
import { HudButton, HudDropdown, HudPathField, HudRange, HudToggle } from '../../hud';
import { RESOLUTION_OPTIONS } from './gameOptions';
import { FieldError, SettingsField, useFailureText } from './SettingsField';
import { damagedCount, reportText, type GameFilesCheckControl } from './useGameFilesCheck';
import type { GameOptionsControl } from './useGameOptions';
import type { InstallMoveControl } from './useInstallMove';

export interface GameTabProps {
  installed: boolean;
  running: boolean;
  options: GameOptionsControl;
  move: InstallMoveControl;
  files: GameFilesCheckControl;
  onUninstall: () => void;
  /** The back end's text of the last failed uninstall. */
  uninstallError: string | null;
}

export function GameTab({ installed, running, options, move, files, onUninstall, uninstallError }: GameTabProps) {
  const { t } = useTranslation();
  const locked = !installed;
  const notice = !installed
    ? t('settings.game.notInstalledNotice')
    : running
      ? t('settings.game.restartRequiredNotice')
      : null;
  const resolutionLabel = t('settings.game.resolution');
  const volumeLabel = t('settings.game.volume');
  const autoSaveLabel = t('settings.game.autoSave');
  const failure = useFailureText();

  return (
    <div className="settings-general">
      {notice && (
        <div className="settings-restart-notice" role="status">
          {notice}
        </div>
      )}
      <SettingsField
        label={resolutionLabel}
        control={
          <HudDropdown
            ariaLabel={resolutionLabel}
            options={RESOLUTION_OPTIONS}
            value={options.values.scale}
            disabled={locked}
            onChange={options.setScale}
          />
        }
        description={t('settings.game.resolutionDescription')}
        error={failure('settings.saveError', options.errors.scale)}
      />
      <SettingsField
        label={volumeLabel}
        control={
          <HudRange
            key={options.volumeKey}
            compact
            label={volumeLabel}
            min={0}
            max={100}
            unit="%"
            defaultValue={options.values.volume}
            disabled={locked}
            onChange={options.setVolume}
          />
        }
        description={t('settings.game.volumeDescription')}
        error={failure('settings.saveError', options.errors.volume)}
      />
      <SettingsField
        label={autoSaveLabel}
        control={
          <HudToggle
            aria-label={autoSaveLabel}
            checked={options.values.autoSave}
            disabled={locked}
            onChange={options.setAutoSave}
          />
        }
        description={t('settings.game.autoSaveDescription')}
        error={failure('settings.saveError', options.errors.autoSave)}
      />
      <SettingsField
        label={t('settings.game.reset')}
        control={
          <HudButton variant="ghost" disabled={locked} onClick={() => void options.reset()}>
            {t('actions.reset')}
          </HudButton>
        }
        description={t('settings.game.resetDescription')}
        error={failure('settings.game.resetError', options.errors.reset)}
      />
      <SettingsField label={t('settings.game.installPath')} description={t('settings.game.installPathDescription')}>
        <HudPathField
          value={move.installDir}
          placeholder={t('install.placeholder')}
          onBrowse={() => void move.browse()}
        />
        {move.pending !== null && (
          <div className="settings-install-pending">
            <span className="settings-install-pending__text">
              {t('settings.game.installPathPendingMove', { path: move.pending })}
            </span>
            <div className="settings-install-pending__actions">
              <HudButton variant="ghost" onClick={move.cancel}>
                {t('install.cancel')}
              </HudButton>
              <HudButton onClick={() => void move.confirm()}>{t('settings.game.movePathConfirm')}</HudButton>
            </div>
          </div>
        )}
        {[
          failure('install.browseError', move.browseError),
          failure('settings.game.installPathMoveError', move.error),
        ].map((text) => text !== null && <FieldError key={text} text={text} />)}
      </SettingsField>
      <SettingsField
        label={t('settings.game.verify')}
        control={
          <HudButton variant="ghost" disabled={locked} onClick={() => void files.verify()}>
            {t('settings.game.verifyAction')}
          </HudButton>
        }
        description={t('settings.game.verifyDescription')}
        error={failure(files.repairing ? 'settings.game.repairError' : 'settings.game.verifyError', files.error)}
      >
        {files.report && <GameFilesResult report={files.report} onRepair={() => void files.repair()} />}
      </SettingsField>
      <SettingsField
        label={t('settings.game.uninstall')}
        control={
          <HudButton variant="danger" className="settings-uninstall-btn" disabled={locked} onClick={onUninstall}>
            {t('settings.game.uninstallAction')}
          </HudButton>
        }
        description={t('settings.game.uninstallDescription')}
        error={failure('settings.game.uninstallError', uninstallError)}
      />
    </div>
  );
}

function GameFilesResult({ report, onRepair }: { report: GameFilesReport; onRepair: () => void }) {
  const { t } = useTranslation();
  const shown = useRef<HTMLDivElement>(null);
  // The row sits at the foot of a scrolled tab: bring each new result into view.
  useEffect(() => shown.current?.scrollIntoView?.({ block: 'nearest' }), [report]);
  const damaged = damagedCount(report);
  // Said by the page's live region as the check ends; a second live region here would say it twice.
  return (
    <div ref={shown} className="settings-install-pending settings-verify-result">
      <span className="settings-install-pending__text">{reportText(t, report)}</span>
      {(damaged > 0 || !report.hasManifest) && (
        <div className="settings-install-pending__actions">
          <HudButton onClick={onRepair}>{t('settings.game.repairAction')}</HudButton>
        </div>
      )}
    </div>
  );
}
