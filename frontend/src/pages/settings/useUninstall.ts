import { useCallback, useRef, useState } from 'react';
import { IsGameRunning, StopGame, UninstallGame } from '../../bridge/app';

export interface UninstallControl {
  killConfirmOpen: boolean;
  confirmOpen: boolean;
  uninstalling: boolean;
  start: () => Promise<void>;
  acceptKill: () => Promise<void>;
  cancelKill: () => void;
  accept: () => Promise<void>;
  cancel: () => void;
}

/** Uninstalling: first closing a running game when there is one, then the confirmation and the call. */
export function useUninstall(setRunning: (running: boolean) => void, refresh: () => Promise<void>): UninstallControl {
  const [killConfirmOpen, setKillConfirmOpen] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [uninstalling, setUninstalling] = useState(false);
  const busy = useRef(false);

  const start = useCallback(async () => {
    let running = false;
    try {
      running = (await IsGameRunning()) === true;
    } catch {
      // Counts as not running; the back end refuses the uninstall itself if a game does run.
    }
    if (running) setKillConfirmOpen(true);
    else setConfirmOpen(true);
  }, []);

  const acceptKill = useCallback(async () => {
    setKillConfirmOpen(false);
    try {
      await StopGame();
    } catch {
      // Not reported.
    }
    setRunning(false);
    setConfirmOpen(true);
  }, [setRunning]);

  const cancelKill = useCallback(() => setKillConfirmOpen(false), []);

  const accept = useCallback(async () => {
    if (busy.current) return;
    busy.current = true;
    setUninstalling(true);
    let done = false;
    try {
      await UninstallGame();
      done = true;
    } catch {
      // Not reported: the dialog closes and the game still shows as installed.
    }
    if (done) void refresh();
    busy.current = false;
    setUninstalling(false);
    setConfirmOpen(false);
  }, [refresh]);

  const cancel = useCallback(() => setConfirmOpen(false), []);

  return { killConfirmOpen, confirmOpen, uninstalling, start, acceptKill, cancelKill, accept, cancel };
}
