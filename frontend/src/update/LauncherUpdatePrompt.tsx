import { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { UpdateLauncher, type LauncherUpdateProgress } from '../bridge/app';
import { useLauncherState } from '../bridge/LauncherStateProvider';
import { STORAGE_KEYS, readFlag } from '../bridge/storage';
import { noDrag } from '../chrome/WindowControls';
import { HudAlert, HudBlockingOverlay, HudButton, ProgressBar } from '../hud';
import { launcherUpdateTexts } from '../operation/longWorkTexts';
import { useBlockingOperation } from '../operation/useBlockingOperation';
import './LauncherUpdatePrompt.css';

export const NOTICE_TIME = 5000;
export const PROGRESS_EVENT = 'launcher:update-progress';

export type UpdatePhase =
  | { kind: 'idle' }
  | { kind: 'notice' }
  | { kind: 'updating'; progress: LauncherUpdateProgress | null }
  | { kind: 'error'; message: string };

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
  const { launcherOnline, launcherUpdateAvailable, launcherLatestVersion, launcherCanUpdateItself } =
    useLauncherState();
  const update = useBlockingOperation(PROGRESS_EVENT, launcherUpdateTexts(t));
  const [noticeShown, setNoticeShown] = useState(false);
  // Set once UpdateLauncher has answered: the back end is handing over and quits the application.
  const [handedOver, setHandedOver] = useState(false);
  // Set the first time an available update is answered; never cleared while the page lives.
  const started = useRef(false);

  const phase: UpdatePhase =
    update.busy || handedOver
      ? { kind: 'updating', progress: update.progress }
      : update.error !== null
        ? { kind: 'error', message: update.error }
        : noticeShown
          ? { kind: 'notice' }
          : { kind: 'idle' };

  // Read on every drawing: the settings page may change it at any time. An install this user cannot
  // replace is never updated by itself: it would only fail, so it is announced like any other, with
  // the button whose click shows why. A failed automatic attempt leaves no button: the next page
  // load tries again.
  const autoUpdate = readFlag(STORAGE_KEYS.autoUpdate) && launcherCanUpdateItself;

  const { run, isRunning } = update;
  const errorShown = update.error !== null;
  const startUpdate = useCallback(() => {
    // The overlay covers the button, but a second click can land before it is drawn.
    if (isRunning() || errorShown) return;
    setNoticeShown(false);
    void run(() => UpdateLauncher()).then((outcome) => {
      if (outcome.done) setHandedOver(true);
    });
  }, [errorShown, isRunning, run]);

  useEffect(() => {
    if (!launcherOnline || !launcherUpdateAvailable || started.current) return;
    started.current = true;
    if (autoUpdate) startUpdate();
    else setNoticeShown(true);
  }, [launcherOnline, launcherUpdateAvailable, autoUpdate, startUpdate]);

  useEffect(() => {
    if (phase.kind !== 'notice') return;
    const timer = setTimeout(() => setNoticeShown(false), NOTICE_TIME);
    return () => clearTimeout(timer);
  }, [phase.kind]);

  const showButton = !autoUpdate && launcherOnline && launcherUpdateAvailable;

  return (
    <>
      {showButton && (
        <div className="titlebar-update-btn" style={noDrag}>
          <HudButton
            variant="warn"
            iconOnly
            icon={<UpdateIcon />}
            aria-label={t('actions.update')}
            onClick={() => startUpdate()}
          />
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
        // Like the install and move overlays it holds the keyboard: no F5 reload (which would start
        // a second update with automatic updates on), no Tab or Enter to what lies behind.
        <HudBlockingOverlay
          name="launcher-update"
          boxRole={phase.kind === 'error' ? 'alert' : 'progress'}
          blockKeys
          onDismiss={phase.kind === 'error' ? update.clearError : undefined}
        >
          {phase.kind === 'updating' ? (
            <ProgressBar
              label={t(`home.launcherUpdate.${phase.progress?.stage ?? 'downloading'}`)}
              value={phase.progress?.percent ?? 0}
            />
          ) : (
            <>
              <p className="launcher-update-error">{phase.message}</p>
              <HudButton variant="ghost" onClick={update.clearError}>
                {t('install.cancel')}
              </HudButton>
            </>
          )}
        </HudBlockingOverlay>
      )}
    </>
  );
}
