import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { UpdateLauncher, type LauncherUpdateProgress } from '../bridge/app';
import { useLauncherState } from '../bridge/LauncherStateProvider';
import { subscribeEvent } from '../bridge/shell';
import { STORAGE_KEYS, readFlag } from '../bridge/storage';
import { noDrag } from '../chrome/WindowControls';
import { HudAlert, HudBlockingOverlay, HudButton, ProgressBar } from '../hud';
import './LauncherUpdatePrompt.css';

export const NOTICE_TIME = 5000;
export const PROGRESS_EVENT = 'launcher:update-progress';

export type UpdatePhase =
  | { kind: 'idle' }
  | { kind: 'notice' }
  | { kind: 'updating'; progress: LauncherUpdateProgress | null }
  | { kind: 'error'; message: string };

/** The back end rejects with its error text; anything else is shown as best it can be. */
export function rejectionText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

function progressRecord(payload: unknown): LauncherUpdateProgress | null {
  if (!payload || typeof payload !== 'object') return null;
  const { stage, percent } = payload as Record<string, unknown>;
  if (typeof stage !== 'string' || typeof percent !== 'number') return null;
  return { stage, percent } as LauncherUpdateProgress;
}

/** A clockwise circular arrow. */
function UpdateIcon() {
  return (
    <svg
      width={14}
      height={14}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="square"
      aria-hidden="true"
      focusable="false"
    >
      <path d="M20 12a8 8 0 1 1-2.34-5.66L20 8.5" />
      <path d="M20 3v5.5h-5.5" />
    </svg>
  );
}

export function LauncherUpdatePrompt() {
  const { t } = useTranslation();
  const { launcherOnline, launcherUpdateAvailable, launcherLatestVersion } = useLauncherState();
  const [phase, setPhase] = useState<UpdatePhase>({ kind: 'idle' });
  // Set when an update the prompt started by itself failed (for example on an install this user
  // cannot replace): the title-bar button then stays even with automatic updates on, so a click
  // shows why, and nothing starts by itself again while the page lives.
  const [automaticFailed, setAutomaticFailed] = useState(false);
  // Set the first time an available update is answered; never cleared while the page lives.
  const started = useRef(false);
  const mounted = useRef(false);
  // Mirrors the phase for the click handler, so two quick clicks start one update.
  const phaseRef = useRef<UpdatePhase>(phase);
  useEffect(() => {
    phaseRef.current = phase;
  }, [phase]);

  // Read on every drawing: the settings page may change it at any time.
  const autoUpdate = readFlag(STORAGE_KEYS.autoUpdate);

  const startUpdate = useCallback((automatic = false) => {
    const current = phaseRef.current.kind;
    if (current === 'updating' || current === 'error') return;
    const next: UpdatePhase = { kind: 'updating', progress: null };
    phaseRef.current = next;
    setPhase(next);
    UpdateLauncher().then(
      // On success the back end has handed over and quits the application.
      () => {},
      (reason: unknown) => {
        if (!mounted.current) return;
        setPhase({ kind: 'error', message: rejectionText(reason) });
        if (automatic) setAutomaticFailed(true);
      },
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    const cancel = subscribeEvent(PROGRESS_EVENT, (payload: unknown) => {
      const record = progressRecord(payload);
      if (!record) return;
      // Late records of a failed attempt must not cover its error.
      setPhase((current) => (current.kind === 'updating' ? { kind: 'updating', progress: record } : current));
    });
    return () => {
      mounted.current = false;
      cancel();
    };
  }, []);

  useEffect(() => {
    if (!launcherOnline || !launcherUpdateAvailable || started.current) return;
    started.current = true;
    if (autoUpdate) startUpdate(true);
    else setPhase({ kind: 'notice' });
  }, [launcherOnline, launcherUpdateAvailable, autoUpdate, startUpdate]);

  useEffect(() => {
    if (phase.kind !== 'notice') return;
    const timer = setTimeout(() => {
      setPhase((current) => (current.kind === 'notice' ? { kind: 'idle' } : current));
    }, NOTICE_TIME);
    return () => clearTimeout(timer);
  }, [phase.kind]);

  const showButton = (!autoUpdate || automaticFailed) && launcherOnline && launcherUpdateAvailable;

  return (
    <>
      {showButton && (
        <div className="titlebar-update-btn" style={noDrag}>
          <HudButton variant="warn" iconOnly icon={<UpdateIcon />} aria-label={t('actions.update')} onClick={() => startUpdate()} />
        </div>
      )}
      {phase.kind === 'notice' &&
        createPortal(
          <div className="launcher-update-alert" role="status">
            <HudAlert variant="warn" title={t('home.launcherUpdate.title')}>
              {t('home.launcherUpdate.available', { version: launcherLatestVersion ?? '' })}
            </HudAlert>
          </div>,
          document.body,
        )}
      {(phase.kind === 'updating' || phase.kind === 'error') && (
        <HudBlockingOverlay name="launcher-update" boxRole={phase.kind === 'error' ? 'alert' : 'status'}>
          {phase.kind === 'updating' ? (
            <ProgressBar
              label={t(`home.launcherUpdate.${phase.progress?.stage ?? 'downloading'}`)}
              value={phase.progress?.percent ?? 0}
            />
          ) : (
            <>
              <p className="launcher-update-error">{phase.message}</p>
              <HudButton variant="ghost" onClick={() => setPhase({ kind: 'idle' })}>
                {t('install.cancel')}
              </HudButton>
            </>
          )}
        </HudBlockingOverlay>
      )}
    </>
  );
}
