// For tests: a stand-in for the system's reduced-motion query that a test turns on and off.
import { vi } from 'vitest';
import { REDUCED_MOTION_QUERY } from './motion';

export interface ReducedMotionStub {
  /** Whether the system asks for reduced motion; set it before the page first reads it. */
  reduced: boolean;
  /** Changes the wish and tells every watcher of the query, as the system does. */
  change(reduced: boolean): void;
  /** How many watch the query now. */
  watchers(): number;
}

/** Installs the stand-in as `window.matchMedia`; vi.unstubAllGlobals removes it. */
export function stubReducedMotion(): ReducedMotionStub {
  const watchers = new Set<() => void>();
  const stub: ReducedMotionStub = {
    reduced: false,
    change(reduced) {
      stub.reduced = reduced;
      watchers.forEach((watcher) => watcher());
    },
    watchers: () => watchers.size,
  };
  vi.stubGlobal('matchMedia', (query: string) => ({
    media: query,
    get matches() {
      return query === REDUCED_MOTION_QUERY && stub.reduced;
    },
    addEventListener: (_: string, watcher: () => void) => watchers.add(watcher),
    removeEventListener: (_: string, watcher: () => void) => watchers.delete(watcher),
  }));
  return stub;
}
