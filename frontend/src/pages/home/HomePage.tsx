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
  SelectInstallFolder,
  StopGame,
  type DownloadProgress,
} from '../../bridge/app';
import { useLauncherState } from '../../bridge/LauncherStateProvider';
import { subscribeEvent } from '../../bridge/shell';
import { STORAGE_KEYS, readFlag } from '../../bridge/storage';
import { HudBlockingOverlay, HudButton, HudMenu, HudModal, HudPathField, HudThemedImage, ProgressBar } from '../../hud';
import { RunnerGame } from '../../runner/RunnerGame';
import logo from '../../assets/home-logo.svg';
import {
  NO_CLICKS,
  TAGLINE_PERIOD_MS,
  actionArea,
  asDownloadProgress,
  installRun,
  nextClick,
  progressLabelKey,
} from './homeLogic';
import './HomePage.css';

/** Runs `call` and swallows both its rejection and a synchronous throw. */
function quietly(call: () => Promise<unknown>): Promise<void> {
  try {
    return Promise.resolve(call()).then(
      () => {},
      () => {},
    );
  } catch {
    return Promise.resolve();
  }
}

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

  useEffect(() => {
    if (count === 0) return;
    const timer = window.setInterval(() => {
      setShown((shown) => ({ index: (shown.index + 1) % count, turn: shown.turn + 1 }));
    }, TAGLINE_PERIOD_MS);
    return () => window.clearInterval(timer);
  }, [count]);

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

  const [installOpen, setInstallOpen] = useState(false);
  const [chosenFolder, setChosenFolder] = useState('');
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<DownloadProgress | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [killConfirmOpen, setKillConfirmOpen] = useState(false);
  const [runnerOpen, setRunnerOpen] = useState(false);

  const clicks = useRef(NO_CLICKS);
  // The run reads the folder at the moment it starts, whatever render its caller came from.
  const chosenRef = useRef('');
  const folderPicked = useRef(false);
  // Guards against a second run or launch slipping in before the overlay or the answer arrives.
  const runActive = useRef(false);
  const updateCheckPending = useRef(false);
  const launchPending = useRef(false);
  const mounted = useRef(false);
  const timers = useRef(new Set<number>());

  const chooseFolder = useCallback((folder: string) => {
    chosenRef.current = folder;
    setChosenFolder(folder);
  }, []);

  // Pending waits never resolve once the page is gone, so an abandoned run stops where it is.
  const wait = useCallback(
    (ms: number) =>
      new Promise<void>((resolve) => {
        const timer = window.setTimeout(() => {
          timers.current.delete(timer);
          resolve();
        }, ms);
        timers.current.add(timer);
      }),
    [],
  );

  useEffect(() => {
    mounted.current = true;
    const pending = timers.current;
    void Promise.resolve()
      .then(() => GetInstallDir())
      .then(
        (folder) => {
          // A folder picked with Browse before this answer arrived is the player's choice.
          if (mounted.current && !folderPicked.current && typeof folder === 'string') chooseFolder(folder);
        },
        () => {},
      );
    const cancel = subscribeEvent('install:download-progress', (payload: unknown) => {
      const record = asDownloadProgress(payload);
      if (record) setProgress(record);
    });
    return () => {
      mounted.current = false;
      cancel();
      pending.forEach((timer) => window.clearTimeout(timer));
      pending.clear();
    };
  }, [chooseFolder]);

  const startInstallRun = useCallback(async () => {
    if (runActive.current) return;
    runActive.current = true;
    setBusy(true);
    setProgress(null);
    setError(null);
    const result = await installRun(chosenRef.current, {
      isGameRunning: () => IsGameRunning(),
      stopGame: () => StopGame(),
      getInstallDir: () => GetInstallDir(),
      moveInstallDir: (path) => MoveInstallDir(path),
      downloadGame: () => DownloadGame(),
      setRunning,
      refresh,
      wait,
      now: () => Date.now(),
    });
    runActive.current = false;
    if (!mounted.current) return;
    if (result.folder !== undefined) chooseFolder(result.folder);
    if (result.error !== undefined) setError(result.error);
    setBusy(false);
  }, [chooseFolder, refresh, setRunning, wait]);

  const onUpdate = async () => {
    if (runActive.current || updateCheckPending.current) return;
    updateCheckPending.current = true;
    const running = await Promise.resolve()
      .then(() => IsGameRunning())
      .then(
        (answer) => answer === true,
        () => false,
      );
    updateCheckPending.current = false;
    if (!mounted.current) return;
    if (running) setKillConfirmOpen(true);
    else void startInstallRun();
  };

  const onLaunch = async () => {
    if (runActive.current) return;
    // Without multi-instance a second click before the answer would start a second game.
    const multi = readFlag(STORAGE_KEYS.multiInstance);
    if (!multi) {
      if (launchPending.current) return;
      launchPending.current = true;
    }
    await quietly(() => LaunchGame());
    if (!multi) {
      launchPending.current = false;
      if (mounted.current) setRunning(true);
    }
  };

  const onStop = async () => {
    await quietly(() => StopGame());
    if (mounted.current) setRunning(false);
  };

  const onBrowse = async () => {
    let folder: unknown;
    try {
      folder = await SelectInstallFolder();
    } catch {
      return; // the picker failed: the field keeps what it showed
    }
    if (!mounted.current || typeof folder !== 'string' || folder === '') return;
    folderPicked.current = true;
    chooseFolder(folder);
  };

  const onLogoClick = () => {
    const { series, open } = nextClick(clicks.current, Date.now());
    clicks.current = series;
    if (open) setRunnerOpen(true);
  };

  const closeRunner = useCallback(() => setRunnerOpen(false), []);

  return (
    <div className="page home-page">
      <GameVersionText installed={installed} version={gameVersion} />

      <div className="home-logo-wrap" onClick={onLogoClick}>
        <HudThemedImage src={logo} alt="Quorvalix Launcher" intensity={1} className="home-logo" />
      </div>

      <RotatingTagline />

      {error !== null && (
        // Above the Update button too, when a failed update leaves it in place.
        <div className={actions.update ? 'home-download-error home-download-error--high' : 'home-download-error'}>
          {error}
        </div>
      )}

      <div className="home-actions">
        {actions.update && (
          <HudButton variant="warn" icon={<RotateCw size={16} aria-hidden="true" />} onClick={() => void onUpdate()}>
            {t('actions.update')}
          </HudButton>
        )}
        <div className="home-actions-row">
          {actions.menu && (
            <HudMenu
              openUp
              triggerLabel={t('home.moreActions')}
              items={[
                {
                  label: t('settings.game.openFolderAction'),
                  icon: <FolderOpen size={14} aria-hidden="true" />,
                  onSelect: () => void quietly(() => OpenInstallFolder()),
                },
              ]}
            />
          )}
          {actions.main === 'stop' && (
            <HudButton variant="danger" icon={<Square size={16} aria-hidden="true" />} onClick={() => void onStop()}>
              {t('actions.stop')}
            </HudButton>
          )}
          {actions.main === 'launch' && (
            <HudButton icon={<Play size={16} aria-hidden="true" />} onClick={() => void onLaunch()}>
              {t('actions.launch')}
            </HudButton>
          )}
          {actions.main === 'download' && (
            <HudButton icon={<Download size={16} aria-hidden="true" />} onClick={() => setInstallOpen(true)}>
              {t('actions.download')}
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
        onCancel={() => setInstallOpen(false)}
        onConfirm={() => {
          setInstallOpen(false);
          void startInstallRun();
        }}
      >
        <p className="home-install-description">{t('install.description')}</p>
        <HudPathField value={chosenFolder} placeholder={t('install.placeholder')} onBrowse={() => void onBrowse()} />
      </HudModal>

      <HudModal
        open={killConfirmOpen}
        eyebrow="// ATTENTION"
        title={t('home.updateKillConfirmTitle')}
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
      {busy && (
        <HudBlockingOverlay name="home-download" blockKeys>
          <ProgressBar label={t(progressLabelKey(progress))} value={progress?.percent ?? 0} />
        </HudBlockingOverlay>
      )}
      {/* Drawn into the body: the page's own stacking level would keep it under the title bar. */}
      {runnerOpen && createPortal(<RunnerGame onClose={closeRunner} />, document.body)}
    </div>
  );
}
