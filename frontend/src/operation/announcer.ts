// What the page's one polite live region says about long work (the blocking overlay's install,
// move, check, repair and launcher update). Progress comes many times a second; a screen reader
// that read each would never stop, so it is said at most once every ANNOUNCE_EVERY_MS, while the
// end (done or failed) is said at once.
import { useSyncExternalStore } from 'react';

export const ANNOUNCE_EVERY_MS = 10_000;

export interface Announcement {
  text: string;
  /** Counts every announcement, so the same words said again are a new one. */
  serial: number;
}

export interface Announcer {
  progress(text: string): void;
  end(text: string): void;
  current(): Announcement | null;
  subscribe(listener: () => void): () => void;
}

export function createAnnouncer(now: () => number = () => Date.now()): Announcer {
  let shown: Announcement | null = null;
  let lastAt: number | null = null;
  const listeners = new Set<() => void>();

  const say = (text: string) => {
    lastAt = now();
    shown = { text, serial: (shown?.serial ?? 0) + 1 };
    listeners.forEach((listener) => listener());
  };

  return {
    // Records come many times a second while work moves, so a step skipped here is followed by a
    // newer one soon after; no timer is needed to say it later.
    progress(text) {
      if (text === shown?.text) return;
      if (lastAt === null || now() - lastAt >= ANNOUNCE_EVERY_MS) say(text);
    },
    end: say,
    current: () => shown,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The page's announcer: the overlays' work reports to it, the app root's live region shows it. */
export const longWorkAnnouncer = createAnnouncer();

export function useAnnouncement(announcer: Announcer = longWorkAnnouncer): Announcement | null {
  return useSyncExternalStore(announcer.subscribe, announcer.current);
}
