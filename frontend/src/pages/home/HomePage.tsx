import { Download, FolderOpen, Play, RotateCw, Square, Wifi } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import {
  DownloadGame,
  GetInstallDir,
  IsGameRunning,
  LaunchGame,
  MoveInstallDir,
  OpenInstallFolder,
  StopGame,
} from '../../bridge/app';
import { useLauncherState } from '../../bridge/LauncherStateProvider';
import { subscribeEvent } from '../../bridge/shell';
import { STORAGE_KEYS, readFlag } from '../../bridge/storage';
import {
  HudBlockingOverlay,
  HudButton,
  HudMenu,
  HudModal,
  HudPathField,
  HudThemedImage,
  HudTooltip,
  ProgressBar,
} from '../../hud';
import { settle } from '../../bridge/settle';
import { useMotion } from '../../motion/motion';
import { installTexts } from '../../operation/longWorkTexts';
import { useBlockingOperation, useWait } from '../../operation/useBlockingOperation';
import { useFolderPicker } from '../../operation/useFolderPicker';
import { RunnerGame } from '../../runner/RunnerGame';
import logo from '../../assets/home-logo.svg';
import { NO_CLICKS, TAGLINE_PERIOD_MS, actionArea, installRun, nextClick, progressLabelKey } from './homeLogic';
import { useGameDownloadSize } from './useGameDownloadSize';
import './HomePage.css';

function GameVersionText({ installed, version }: { installed: boolean; version: string | null }) {
  const { t } = useTranslation();
  return (
    <div className={installed ? 'hud-game-version-text' : 'hud-game-version-text is-warn'}>
      {installed ? `${t('home.gameVersionLabel')} ${version ?? ''}` : t('home.notInstalled')}
    </div>
  );
}

function RotatingTagline() {
  const { t } = useTranslation();
  const value = t('home.taglines', { returnObjects: true }) as unknown;
  const lines = Array.isArray(value) ? value.map(String) : [];
  // `turn` renews the line's element on every change, so its fade starts over even for one line.
  const [{ index, turn }, setShown] = useState({ index: 0, turn: 0 });
  const count = lines.length;
  // While the page stands still the line stays as it is; awake again, it gets a whole period.
  const { awake } = useMotion();

  useEffect(() => {
    if (count === 0 || !awake) return;
    const timer = window.setInterval(() => {
      setShown((shown) => ({ index: (shown.index + 1) % count, turn: shown.turn + 1 }));
    }, TAGLINE_PERIOD_MS);
    return () => window.clearInterval(timer);
  }, [count, awake]);

  const line = count > 0 ? lines[index % count] : null;
  return (
    <div className="rotating-tagline">
      {line !== null && (
        <span key={turn} className="rotating-tagline__line">
          {line}
        </span>
      )}
    </div>
  );
}

export function HomePage() {
  const { t } = useTranslation();
  const { installed, online, updateAvailable, gameVersion, running, setRunning, refresh } = useLauncherState();
  const multiInstance = readFlag(STORAGE_KEYS.multiInstance);
  const actions = actionArea({ installed, online, updateAvailable, running }, multiInstance);
  // Asked only while a download is offered, and again when the offer changes.
  const size = useGameDownloadSize(
    actions.update || actions.main === 'download',
    `${installed}:${updateAvailable}:${gameVersion ?? ''}`,
  );

  const [installOpen, setInstallOpen] = useState(false);
  const [chosenFolder, setChosenFolder] = useState('');
  const install = useBlockingOperation('install:download-progress', installTexts(t));
  // A failed launch or folder opening, shown in the same line as a failed install run.
  const [failure, setFailure] = useState<{ key: string; error: string } | null>(null);
  const picker = useFolderPicker();
  const [killConfirmOpen, setKillConfirmOpen] = useState(false);
  const [runnerOpen, setRunnerOpen] = useState(false);

  const clicks = useRef(NO_CLICKS);
  // The run reads the folder at the moment it starts, whatever render its caller came from.
  const chosenRef = useRef('');
  const folderPicked = useRef(false);
  // Guard against a second check or launch slipping in before its answer arrives.
  const updateCheckPending = useRef(false);
  const launchPending = useRef(false);
  // Launches whose answer has not come yet (several when multi-instance is on).
  const launchesUnderWay = useRef(0);
  // The back end said it is making the Wine prefix for a launch under way.
  const [preparing, setPreparing] = useState(false);
  const mounted = useRef(false);
  const wait = useWait();

  const chooseFolder = useCallback((folder: string) => {
    chosenRef.current = folder;
    setChosenFolder(folder);
  }, []);

  /** Each new action the player starts takes the last failure off the error line. */
  const { clearError: clearRunError } = install;
  const clearErrorLine = useCallback(() => {
    setFailure(null);
    clearRunError();
  }, [clearRunError]);

  useEffect(() => {
    mounted.current = true;
    void Promise.resolve()
      .then(() => GetInstallDir())
      .then(
        (folder) => {
          // A folder picked with Browse before this answer arrived is the player's choice.
          if (mounted.current && !folderPicked.current) chooseFolder(folder);
        },
        () => {},
      );
    return () => {
      mounted.current = false;
    };
  }, [chooseFolder]);

  useEffect(
    () =>
      subscribeEvent('game:preparing', () => {
        // A late one, after its launch has answered, would otherwise stay up with nothing to end it.
        if (launchesUnderWay.current > 0) setPreparing(true);
      }),
    [],
  );

  const { run: runInstall, isRunning: installRunning } = install;
  const startInstallRun = useCallback(async () => {
    if (installRunning()) return;
    setFailure(null);
    const outcome = await runInstall(() =>
      installRun(chosenRef.current, {
        isGameRunning: () => IsGameRunning(),
        stopGame: () => StopGame(),
        getInstallDir: () => GetInstallDir(),
        moveInstallDir: (path) => MoveInstallDir(path),
        downloadGame: () => DownloadGame(),
        setRunning,
        refresh,
        wait,
      }),
    );
    if (outcome.done) chooseFolder(outcome.value);
  }, [chooseFolder, installRunning, refresh, runInstall, setRunning, wait]);

  const onUpdate = async () => {
    if (installRunning() || updateCheckPending.current) return;
    updateCheckPending.current = true;
    const running = await Promise.resolve()
      .then(() => IsGameRunning())
      .catch(() => false);
    updateCheckPending.current = false;
    if (!mounted.current) return;
    if (running) setKillConfirmOpen(true);
    else void startInstallRun();
  };

  const onLaunch = async () => {
    if (installRunning()) return;
    // Without multi-instance a second click before the answer would start a second game.
    const multi = readFlag(STORAGE_KEYS.multiInstance);
    if (!multi) {
      if (launchPending.current) return;
      launchPending.current = true;
    }
    clearErrorLine();
    launchesUnderWay.current += 1;
    const launched = await settle(() => LaunchGame());
    launchesUnderWay.current -= 1;
    if (!multi) launchPending.current = false;
    if (!mounted.current) return;
    if (launchesUnderWay.current === 0) setPreparing(false);
    // A game that did not start is not running: Launch stays and the line says why.
    if (!launched.ok) setFailure({ key: 'home.launchError', error: launched.error });
    else if (!multi) setRunning(true);
  };

  const onStop = async () => {
    await settle(() => StopGame());
    if (mounted.current) setRunning(false);
  };

  const onOpenFolder = async () => {
    clearErrorLine();
    const opened = await settle(() => OpenInstallFolder());
    if (mounted.current && !opened.ok) setFailure({ key: 'home.openFolderError', error: opened.error });
  };

  const onBrowse = async () => {
    const folder = await picker.pick();
    if (folder === null) return; // cancelled, or failed: the dialog says why
    folderPicked.current = true;
    chooseFolder(folder);
  };

  const errorLine = failure !== null ? t(failure.key, { error: failure.error }) : install.error;

  const onLogoClick = () => {
    const { series, open } = nextClick(clicks.current, Date.now());
    clicks.current = series;
    if (open) setRunnerOpen(true);
  };

  const closeRunner = useCallback(() => setRunnerOpen(false), []);

  const mainAction = useRef<HTMLButtonElement>(null);
  // Where the focus goes back to when the control that had it is gone (an Update button after the update).
  const focusMainAction = () => mainAction.current;
  // The one main button, whose look and action follow the game's state; none offline.
  const mainButton = (() => {
    switch (actions.main) {
      case 'stop':
        return {
          variant: 'danger' as const,
          icon: <Square size={16} aria-hidden="true" />,
          label: t('actions.stop'),
          onClick: () => void onStop(),
        };
      case 'launch':
        return {
          variant: 'default' as const,
          icon: <Play size={16} aria-hidden="true" />,
          label: t('actions.launch'),
          onClick: () => void onLaunch(),
        };
      case 'download':
        return {
          variant: 'default' as const,
          icon: <Download size={16} aria-hidden="true" />,
          label: t('actions.download'),
          onClick: () => {
            picker.clearError();
            setInstallOpen(true);
          },
        };
      default:
        return null;
    }
  })();

  const updateButton = (
    <HudButton variant="warn" icon={<RotateCw size={16} aria-hidden="true" />} onClick={() => void onUpdate()}>
      {t('actions.update')}
    </HudButton>
  );

  return (
    <div className="page home-page">
      <GameVersionText installed={installed} version={gameVersion} />

      <div className="home-logo-wrap" onClick={onLogoClick}>
        <HudThemedImage src={logo} alt="Quorvalix Launcher" intensity={1} className="home-logo" />
      </div>

      <RotatingTagline />

      {preparing ? (
        // In the error line's place. A launch clears that line as it starts; a failure of another
        // launch (several instances) shows once this one has answered.
        <div
          className={actions.update ? 'home-launch-status home-launch-status--high' : 'home-launch-status'}
          role="status"
        >
          {t('home.preparingLayer')}
        </div>
      ) : (
        errorLine !== null && (
          // Above the Update button too, when a failed update leaves it in place.
          <div
            className={actions.update ? 'home-download-error home-download-error--high' : 'home-download-error'}
            role="alert"
          >
            {errorLine}
          </div>
        )
      )}

      <div className="home-actions" data-focus-start>
        {actions.update &&
          (size === null ? (
            updateButton
          ) : (
            <HudTooltip text={t('home.updateSize', { ...size })} placement="left">
              {updateButton}
            </HudTooltip>
          ))}
        <div className="home-actions-row">
          {actions.menu && (
            <HudMenu
              openUp
              triggerLabel={t('home.moreActions')}
              items={[
                {
                  label: t('settings.game.openFolderAction'),
                  icon: <FolderOpen size={14} aria-hidden="true" />,
                  onSelect: () => void onOpenFolder(),
                },
              ]}
            />
          )}
          {mainButton !== null && (
            // One button whatever it offers, so that the focus stays on it when Download turns into
            // Launch, or Launch into Stop.
            <HudButton
              ref={mainAction}
              variant={mainButton.variant}
              icon={mainButton.icon}
              onClick={mainButton.onClick}
            >
              {mainButton.label}
            </HudButton>
          )}
          {actions.main === 'offline' && (
            <div className="home-offline-notice">
              <Wifi size={16} aria-hidden="true" />
              <span>{t('home.connectionRequired')}</span>
            </div>
          )}
        </div>
      </div>

      <HudModal
        open={installOpen}
        eyebrow={t('install.eyebrow')}
        size="medium"
        title={t('install.title')}
        returnFocus={focusMainAction}
        onCancel={() => setInstallOpen(false)}
        onConfirm={() => {
          setInstallOpen(false);
          void startInstallRun();
        }}
      >
        <p className="home-install-description">{t('install.description')}</p>
        {size !== null && <p className="home-install-size">{t('install.size', { ...size })}</p>}
        <HudPathField value={chosenFolder} placeholder={t('install.placeholder')} onBrowse={() => void onBrowse()} />
        {picker.error !== null && (
          <p className="home-install-error" role="alert">
            {t('install.browseError', { error: picker.error })}
          </p>
        )}
      </HudModal>

      <HudModal
        open={killConfirmOpen}
        eyebrow="// ATTENTION"
        title={t('home.updateKillConfirmTitle')}
        returnFocus={focusMainAction}
        confirmLabel={t('actions.update')}
        confirmVariant="danger"
        cancelLabel={t('install.cancel')}
        onCancel={() => setKillConfirmOpen(false)}
        onConfirm={() => {
          setKillConfirmOpen(false);
          void startInstallRun();
        }}
      >
        {t('home.updateKillConfirmDescription')}
      </HudModal>

      {/* The overlay holds back the keyboard as well as the pointer until the run ends. */}
      {install.busy && (
        <HudBlockingOverlay name="home-download" blockKeys returnFocus={focusMainAction}>
          <ProgressBar label={t(progressLabelKey(install.progress))} value={install.progress?.percent ?? 0} />
        </HudBlockingOverlay>
      )}
      {/* Drawn into the body: the page's own stacking level would keep it under the title bar. */}
      {runnerOpen && createPortal(<RunnerGame onClose={closeRunner} />, document.body)}
    </div>
  );
}
