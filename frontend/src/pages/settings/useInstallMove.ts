import { useCallback, useEffect, useRef, useState } from 'react';
import { GetInstallDir, MoveInstallDir, SelectInstallFolder, type MigrationProgress } from '../../bridge/app';
import { subscribeEvent } from '../../bridge/shell';

/** The move overlay stays at least this long, so a quick move does not flash. */
export const MIN_MOVE_OVERLAY_MS = 600;

export interface InstallMoveControl {
  installDir: string;
  pending: string | null;
  moving: boolean;
  progress: MigrationProgress | null;
  error: string | null;
  browse: () => Promise<void>;
  cancel: () => void;
  confirm: () => Promise<void>;
}

export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

/** The install folder, the folder picked for a move, and the move itself with its progress. */
export function useInstallMove(refresh: () => Promise<void>): InstallMoveControl {
  const [installDir, setInstallDir] = useState('');
  const [pending, setPending] = useState<string | null>(null);
  const [moving, setMoving] = useState(false);
  const [progress, setProgress] = useState<MigrationProgress | null>(null);
  const [error, setError] = useState<string | null>(null);
  const installDirRef = useRef(installDir);
  installDirRef.current = installDir;
  const movingRef = useRef(false);
  const mounted = useRef(false);
  const holdTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    mounted.current = true;
    GetInstallDir().then(
      (dir) => {
        if (mounted.current && typeof dir === 'string') setInstallDir(dir);
      },
      () => {},
    );
    const cancel = subscribeEvent<[MigrationProgress]>('install:migration-progress', (payload) => setProgress(payload));
    return () => {
      mounted.current = false;
      cancel();
      if (holdTimer.current !== null) clearTimeout(holdTimer.current);
    };
  }, []);

  const browse = useCallback(async () => {
    let chosen: unknown;
    try {
      chosen = await SelectInstallFolder();
    } catch {
      return;
    }
    if (!mounted.current || typeof chosen !== 'string' || chosen === '' || chosen === installDirRef.current) return;
    setPending(chosen);
  }, []);

  const cancel = useCallback(() => setPending(null), []);

  const confirm = useCallback(async () => {
    if (pending === null || movingRef.current) return;
    const target = pending;
    movingRef.current = true;
    setMoving(true);
    setProgress(null);
    setError(null);
    const started = Date.now();
    try {
      await MoveInstallDir(target);
      if (mounted.current) {
        setInstallDir(target);
        setPending(null);
        void refresh();
      }
    } catch (reason) {
      // The pending folder stays, so the player can try again or cancel.
      if (mounted.current) setError(errorText(reason));
    }
    const rest = MIN_MOVE_OVERLAY_MS - (Date.now() - started);
    if (rest > 0 && mounted.current) {
      await new Promise<void>((resolve) => {
        holdTimer.current = setTimeout(() => {
          holdTimer.current = null;
          resolve();
        }, rest);
      });
    }
    movingRef.current = false;
    if (mounted.current) setMoving(false);
  }, [pending, refresh]);

  return { installDir, pending, moving, progress, error, browse, cancel, confirm };
}
