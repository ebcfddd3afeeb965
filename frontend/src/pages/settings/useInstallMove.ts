import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { GetInstallDir, MoveInstallDir, type MigrationProgress } from '../../bridge/app';
import { moveTexts } from '../../operation/longWorkTexts';
import { useBlockingOperation } from '../../operation/useBlockingOperation';
import { useFolderPicker } from '../../operation/useFolderPicker';

export interface InstallMoveControl {
  installDir: string;
  pending: string | null;
  moving: boolean;
  progress: MigrationProgress | null;
  /** The back end's text of the last failed move. */
  error: string | null;
  /** The text of the last failed folder picker, until the next browse or move. */
  browseError: string | null;
  browse: () => Promise<void>;
  cancel: () => void;
  confirm: () => Promise<void>;
}

/** The install folder, the folder picked for a move, and the move itself with its progress. */
export function useInstallMove(refresh: () => Promise<void>): InstallMoveControl {
  const [installDir, setInstallDir] = useState('');
  const [pending, setPending] = useState<string | null>(null);
  const picker = useFolderPicker();
  const { t } = useTranslation();
  const move = useBlockingOperation('install:migration-progress', moveTexts(t));
  const installDirRef = useRef(installDir);
  installDirRef.current = installDir;
  const mounted = useRef(false);

  useEffect(() => {
    mounted.current = true;
    GetInstallDir().then(
      (dir) => {
        if (mounted.current) setInstallDir(dir);
      },
      () => {},
    );
    return () => {
      mounted.current = false;
    };
  }, []);

  const { pick, clearError: clearBrowseError } = picker;
  const browse = useCallback(async () => {
    const chosen = await pick();
    if (chosen !== null && chosen !== installDirRef.current) setPending(chosen);
  }, [pick]);

  const cancel = useCallback(() => setPending(null), []);

  const { run } = move;
  const confirm = useCallback(async () => {
    if (pending === null) return;
    const target = pending;
    clearBrowseError();
    // On failure the pending folder stays, so the player can try again or cancel.
    await run(async () => {
      await MoveInstallDir(target);
      setInstallDir(target);
      setPending(null);
      void refresh();
    });
  }, [clearBrowseError, pending, refresh, run]);

  return {
    installDir,
    pending,
    moving: move.busy,
    progress: move.progress,
    error: move.error,
    browseError: picker.error,
    browse,
    cancel,
    confirm,
  };
}
