import { useCallback, useEffect, useRef, useState } from 'react';
import { GetDownloadSpeedLimit, SetDownloadSpeedLimit } from '../../bridge/app';
import { settle } from '../../bridge/settle';
import { useMountedRef } from '../../operation/useMountedRef';

/** MB/s as the page counts them: 1,000,000 bytes per second, as the back end and the command line do. */
export const BYTES_PER_MB = 1_000_000;
/** What the switch turns on when no limit was set before. */
export const DEFAULT_LIMIT_BYTES = 10 * BYTES_PER_MB;

export interface DownloadSpeedLimitControl {
  /** Bytes per second, 0 for no limit; null until answered, and for good when the answer failed. */
  limit: number | null;
  /** The value field's text, in MB/s. */
  draft: string;
  /** The draft is no number of MB/s above 0: nothing is sent. */
  invalid: boolean;
  /** The back end's text of the last refused change, until the next change. */
  error: string | null;
  setDraft: (text: string) => void;
  /** On: the field's value (or the last limit) is stored; off: no limit. */
  setEnabled: (on: boolean) => Promise<void>;
  /** Stores the field's value, when it is one and differs from the stored limit. */
  commit: () => Promise<void>;
}

function megabytesText(bytes: number): string {
  return String(Math.round((bytes / BYTES_PER_MB) * 1000) / 1000);
}

/** The field's text as bytes per second, or null when it is no positive number. */
export function bytesOfDraft(text: string): number | null {
  const trimmed = text.trim().replace(',', '.');
  if (!/^(\d+\.?\d*|\.\d+)$/.test(trimmed)) return null;
  const bytes = Math.round(Number(trimmed) * BYTES_PER_MB);
  return bytes > 0 ? bytes : null;
}

/** The launcher's download speed limit, kept by the back end in the launcher's settings file. */
export function useDownloadSpeedLimit(): DownloadSpeedLimitControl {
  const [limit, setLimit] = useState<number | null>(null);
  const [draft, setDraftState] = useState(megabytesText(DEFAULT_LIMIT_BYTES));
  const [invalid, setInvalid] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Counts the changes, so the answer to an older write does not undo a newer one.
  const changes = useRef(0);
  const mounted = useMountedRef();

  const show = useCallback((stored: number) => {
    setLimit(stored);
    if (stored > 0) setDraftState(megabytesText(stored));
    setInvalid(false);
  }, []);

  useEffect(() => {
    let live = true;
    void settle(() => GetDownloadSpeedLimit()).then((answer) => {
      if (live && answer.ok) show(answer.value);
    });
    return () => {
      live = false;
    };
  }, [show]);

  const store = useCallback(
    async (bytes: number) => {
      const change = (changes.current += 1);
      setLimit(bytes);
      setError(null);
      const written = await settle(() => SetDownloadSpeedLimit(bytes));
      if (!mounted.current || change !== changes.current) return;
      if (written.ok) {
        show(bytes);
        return;
      }
      // Refused: the back end kept the old limit, which the row goes back to.
      setError(written.error);
      const stored = await settle(() => GetDownloadSpeedLimit());
      if (mounted.current && change === changes.current && stored.ok) {
        show(stored.value);
      }
    },
    [show],
  );

  const setDraft = useCallback((text: string) => {
    setDraftState(text);
    setInvalid(false);
  }, []);

  const setEnabled = useCallback(
    async (on: boolean) => {
      if (!on) return store(0);
      const bytes = bytesOfDraft(draft);
      return store(bytes ?? DEFAULT_LIMIT_BYTES);
    },
    [draft, store],
  );

  const commit = useCallback(async () => {
    const bytes = bytesOfDraft(draft);
    if (bytes === null) {
      setInvalid(true);
      return;
    }
    if (bytes !== limit) await store(bytes);
  }, [draft, limit, store]);

  return { limit, draft, invalid, error, setDraft, setEnabled, commit };
}
