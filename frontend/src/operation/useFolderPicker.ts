import { useCallback, useState } from 'react';
import { SelectInstallFolder } from '../bridge/app';
import { settle } from '../bridge/settle';
import { useMountedRef } from './useMountedRef';

export interface FolderPicker {
  /** The text of the last failed picker, until the next pick or `clearError`. */
  error: string | null;
  /** Opens the folder dialog; resolves with the chosen folder, or null when cancelled or failed. */
  pick: () => Promise<string | null>;
  clearError: () => void;
}

/** The back end's folder dialog, as the install dialog and the settings' folder field use it. */
export function useFolderPicker(): FolderPicker {
  const [error, setError] = useState<string | null>(null);
  const mounted = useMountedRef();

  const pick = useCallback(async () => {
    setError(null);
    const picked = await settle(() => SelectInstallFolder());
    if (!mounted.current) return null;
    if (!picked.ok) {
      setError(picked.error);
      return null;
    }
    return picked.value !== '' ? picked.value : null;
  }, []);

  const clearError = useCallback(() => setError(null), []);
  return { error, pick, clearError };
}
