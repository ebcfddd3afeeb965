import { useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLauncherState } from '../../bridge/LauncherStateProvider';
import { HudModal, HudPanel, HudTabs } from '../../hud';
import { teamMembers, type TeamMember } from '../credits/roster';
import { TeamMemberModal } from '../credits/TeamMemberModal';
import { AboutTab } from './AboutTab';
import { GameTab } from './GameTab';
import { GeneralTab } from './GeneralTab';
import { MoveOverlay, VerifyOverlay } from './MoveOverlay';
import { useCompatibilityLayer } from './useCompatibilityLayer';
import { useDownloadSpeedLimit } from './useDownloadSpeedLimit';
import { useGameFilesCheck } from './useGameFilesCheck';
import { useGameOptions } from './useGameOptions';
import { useGeneralSettings } from './useGeneralSettings';
import { useInstallMove } from './useInstallMove';
import { useUninstall } from './useUninstall';
import './SettingsPage.css';

export function SettingsPage() {
  const { t } = useTranslation();
  const { installed, running, setRunning, refresh, launcherVersion, launcherLatestVersion } = useLauncherState();
  // Everything lives here rather than in the tabs, which are rebuilt on every change of tab.
  const general = useGeneralSettings();
  const layer = useCompatibilityLayer();
  const speed = useDownloadSpeedLimit();
  const options = useGameOptions(installed);
  const move = useInstallMove(refresh);
  const uninstall = useUninstall(setRunning, refresh);
  const files = useGameFilesCheck();
  const members = useMemo(() => teamMembers(), []);
  const [memberShown, setMemberShown] = useState<TeamMember | null>(null);
  const page = useRef<HTMLDivElement>(null);
  // Where the focus goes back to when the control that had it is gone or disabled (Uninstall once
  // the game is gone, Move once moved): the tab the player is in.
  const focusCurrentTab = () =>
    page.current?.querySelector<HTMLElement>('.settings-tabs [role="tab"][aria-selected="true"]') ?? null;

  const tabs = [
    {
      id: 'general',
      label: t('settings.tabs.general'),
      content: <GeneralTab general={general} layer={layer} speed={speed} />,
    },
    {
      id: 'game',
      label: t('settings.tabs.game'),
      content: (
        <GameTab
          installed={installed}
          running={running}
          options={options}
          move={move}
          files={files}
          onUninstall={() => void uninstall.start()}
          uninstallError={uninstall.error}
        />
      ),
    },
    {
      id: 'about',
      label: t('settings.tabs.about'),
      content: (
        <AboutTab
          platform={general.platform}
          launcherVersion={launcherVersion}
          launcherLatestVersion={launcherLatestVersion}
          members={members}
          onSelectMember={setMemberShown}
        />
      ),
    },
  ];

  return (
    <div className="page settings-page" ref={page}>
      <HudPanel className="settings-panel" eyebrow="// PARAMETRES_SYSTEME" title={t('settings.title')}>
        <HudTabs className="settings-tabs" tabs={tabs} />
      </HudPanel>
      <HudModal
        open={uninstall.killConfirmOpen}
        eyebrow="// ATTENTION"
        title={t('settings.game.uninstallKillConfirmTitle')}
        confirmLabel={t('settings.game.uninstallAction')}
        confirmVariant="danger"
        cancelLabel={t('install.cancel')}
        returnFocus={focusCurrentTab}
        onConfirm={() => void uninstall.acceptKill()}
        onCancel={uninstall.cancelKill}
      >
        {t('settings.game.uninstallKillConfirmDescription')}
      </HudModal>
      <HudModal
        open={uninstall.confirmOpen}
        eyebrow="// DESINSTALLATION"
        title={t('settings.game.uninstallConfirmTitle')}
        confirmLabel={uninstall.uninstalling ? '…' : t('settings.game.uninstallAction')}
        confirmVariant="danger"
        cancelLabel={t('install.cancel')}
        returnFocus={focusCurrentTab}
        onConfirm={() => void uninstall.accept()}
        onCancel={uninstall.cancel}
      >
        {t('settings.game.uninstallConfirmDescription')}
      </HudModal>
      <TeamMemberModal member={memberShown} onClose={() => setMemberShown(null)} />
      {move.moving && <MoveOverlay progress={move.progress} returnFocus={focusCurrentTab} />}
      {files.busy && (
        <VerifyOverlay progress={files.progress} repairing={files.repairing} returnFocus={focusCurrentTab} />
      )}
    </div>
  );
}
