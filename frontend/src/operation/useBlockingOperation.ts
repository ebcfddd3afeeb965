// One way to run work that the player starts and waits for behind a blocking overlay: the game
// install, the folder move and the launcher update.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { EventName, EventPayloads } from '../bridge/contract.generated';
import { holdLongWork } from '../motion/motion';
import { subscribeEvent } from '../bridge/shell';
import { errorText } from '../bridge/settle';
import { longWorkAnnouncer, type Announcer } from './announcer';
import type { LongWorkTexts } from './longWorkTexts';

/** The overlay stays at least this long, so quick work does not flash. */
export const MIN_OVERLAY_MS = 600;

/**
 * A wait that is dropped when the component goes: pending waits then never resolve, so work the
 * player abandoned by leaving stops where it is instead of touching a page that is gone.
 */
export function useWait(): (ms: number) => Promise<void> {
  const timers = useRef(new Set<number>());
  useEffect(() => {
    const pending = timers.current;
    return () => {
      pending.forEach((timer) => window.clearTimeout(timer));
      pending.clear();
    };
  }, []);
  return useCallback(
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
}

export type Outcome<T> = { done: true; value: T } | { done: false };

export interface BlockingOperation<P> {
  /** The overlay is up. */
  busy: boolean;
  /** The last progress record of the current (or last) run. */
  progress: P | null;
  /** The back end's text of the last failed run, until the next run or `clearError`. */
  error: string | null;
  /** True from the moment a run starts, before the page has drawn it: a guard for quick double clicks. */
  isRunning: () => boolean;
  /**
   * Runs `work` unless a run is under way. Whatever happens, the overlay stays for at least
   * MIN_OVERLAY_MS; resolves after that with the outcome, and never once the component is gone.
   */
  run: <T>(work: () => Promise<T>) => Promise<Outcome<T>>;
  clearError: () => void;
}

/**
 * Progress comes from the back-end event `progressEvent`, subscribed for the component's life;
 * records that are not of the event's payload type, or that arrive while nothing runs (late ones
 * of an earlier run), are dropped. With `texts`, each run's progress and end are told to
 * `announcer` (the page's live region), in the words of the latest render.
 */
export function useBlockingOperation<E extends EventName>(
  progressEvent: E,
  texts?: LongWorkTexts<EventPayloads[E]>,
  announcer: Announcer = longWorkAnnouncer,
): BlockingOperation<EventPayloads[E]> {
  const [busy, setBusy] = useState(false);
  const [progress, setProgress] = useState<EventPayloads[E] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const wait = useWait();
  const textsRef = useRef(texts);
  textsRef.current = texts;

  useEffect(
    () =>
      subscribeEvent(progressEvent, (record) => {
        if (!running.current) return;
        setProgress(() => record);
        const words = textsRef.current;
        if (words) announcer.progress(words.progress(record));
      }),
    [progressEvent, announcer],
  );

  // While the overlay shows progress the page does not come to rest: the player is waiting, not away.
  useEffect(() => (busy ? holdLongWork() : undefined), [busy]);

  const isRunning = useCallback(() => running.current, []);
  const clearError = useCallback(() => setError(null), []);

  const run = useCallback(
    async <T>(work: () => Promise<T>): Promise<Outcome<T>> => {
      if (running.current) return { done: false };
      running.current = true;
      setBusy(true);
      setProgress(null);
      setError(null);
      const words = textsRef.current;
      if (words) announcer.progress(words.progress(null));
      const started = Date.now();
      let outcome: Outcome<T>;
      let failure: string | null = null;
      try {
        // A synchronous throw of `work` counts as a failure like a rejection.
        outcome = { done: true, value: await new Promise<T>((resolve) => resolve(work())) };
      } catch (reason) {
        outcome = { done: false };
        failure = errorText(reason);
      }
      const rest = MIN_OVERLAY_MS - (Date.now() - started);
      if (rest > 0) await wait(rest);
      running.current = false;
      // The error shows as the overlay goes, not under it; the end is said with it.
      setError(failure);
      setBusy(false);
      const endWords = textsRef.current;
      if (endWords) announcer.end(endWords.end(outcome.done ? { ok: true, value: outcome.value } : { ok: false }));
      return outcome;
    },
    [wait, announcer],
  );

  return { busy, progress, error, isRunning, run, clearError };
}
