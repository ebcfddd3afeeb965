// The five operations of the shell's own page-side runtime that the launcher uses.
import type { EventName } from './contract.generated';
import { callService, subscribe } from './runtime';

const SERVICE = 'runtime';

export interface Environment {
  platform: string;
  arch?: string;
  /** The user's preferred languages in order; the web view shows the page only the first. */
  languages?: string[];
  [key: string]: unknown;
}

/**
 * Registers `handler` for every emission of the back-end event `name` (one the back end's
 * generated contract declares); returns its cancel.
 */
export function subscribeEvent<A extends unknown[] = unknown[]>(
  name: EventName,
  handler: (...data: A) => void,
): () => void {
  return subscribe<A>(name, handler);
}

export function minimiseWindow(): Promise<null> {
  return callService<null>(SERVICE, 'WindowMinimise');
}

export function openInBrowser(url: string): Promise<null> {
  return callService<null>(SERVICE, 'BrowserOpenURL', [url]);
}

export function getEnvironment(): Promise<Environment> {
  return callService<Environment>(SERVICE, 'Environment');
}

export function quitApp(): Promise<null> {
  return callService<null>(SERVICE, 'Quit');
}
