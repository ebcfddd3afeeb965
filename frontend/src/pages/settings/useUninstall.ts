import { useCallback, useRef, useState } from 'react';
import { IsGameRunning, StopGame, UninstallGame } from '../../bridge/app';
import { settle } from '../../bridge/settle';

export interface UninstallControl {
  killConfirmOpen: boolean;
  confirmOpen: boolean;
  uninstalling: boolean;
  /** The back end's text of the last failed uninstall, until the next one is confirmed. */
  error: string | null;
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
  const [error, setError] = useState<string | null>(null);
  const busy = useRef(false);

  const start = useCallback(async () => {
    let running = false;
    try {
      running = await IsGameRunning();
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
    setError(null);
    const done = await settle(() => UninstallGame());
    if (!done.ok) setError(done.error);
    // Also after a failure: part of the game may be gone, and the page shows what is on disk. The
    // dialog closes once it does, so its focus goes back to a page whose controls are settled.
    await refresh();
    busy.current = false;
    setUninstalling(false);
    setConfirmOpen(false);
  }, [refresh]);

  const cancel = useCallback(() => setConfirmOpen(false), []);

  return { killConfirmOpen, confirmOpen, uninstalling, error, start, acceptKill, cancelKill, accept, cancel };
}
