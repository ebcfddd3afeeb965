// The home page's rules that need no DOM: what the action area offers, the logo's click series,
// the progress label and the steps of the install run.
import type { DownloadProgress } from '../../bridge/app';

export const RUNNER_CLICKS = 7;
export const CLICK_SERIES_PAUSE_MS = 600;
export const AFTER_STOP_PAUSE_MS = 500;
export const TAGLINE_PERIOD_MS = 5000;

export interface GameStatus {
  installed: boolean;
  online: boolean;
  updateAvailable: boolean;
  running: boolean;
}

export type MainAction = 'launch' | 'stop' | 'download' | 'offline';

export interface ActionArea {
  update: boolean;
  menu: boolean;
  main: MainAction;
}

export function actionArea(status: GameStatus, multiInstance: boolean): ActionArea {
  if (!status.installed) {
    return { update: false, menu: false, main: status.online ? 'download' : 'offline' };
  }
  return {
    update: status.updateAvailable,
    menu: true,
    main: status.running && !multiInstance ? 'stop' : 'launch',
  };
}

export interface ClickSeries {
  count: number;
  last: number;
}

export const NO_CLICKS: ClickSeries = { count: 0, last: 0 };

/** One click on the logo at `now`; a pause of exactly the limit still continues the series. */
export function nextClick(series: ClickSeries, now: number): { series: ClickSeries; open: boolean } {
  const count = now - series.last > CLICK_SERIES_PAUSE_MS ? 1 : series.count + 1;
  if (count >= RUNNER_CLICKS) return { series: { count: 0, last: now }, open: true };
  return { series: { count, last: now }, open: false };
}

/** Catalogue key of the overlay's label; before the first payload of a run it reads as downloading. */
export function progressLabelKey(progress: DownloadProgress | null): string {
  return `install.${progress?.stage ?? 'downloading'}`;
}

export interface InstallRunDeps {
  isGameRunning: () => Promise<boolean>;
  stopGame: () => Promise<unknown>;
  getInstallDir: () => Promise<string>;
  moveInstallDir: (path: string) => Promise<unknown>;
  downloadGame: () => Promise<unknown>;
  setRunning: (running: boolean) => void;
  refresh: () => Promise<void>;
  wait: (ms: number) => Promise<void>;
}

/** Calls a wrapper so that a synchronous throw turns into a rejection like any other failure. */
function attempt<T>(call: () => Promise<T>): Promise<T> {
  try {
    return Promise.resolve(call());
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * One install or update: stop a running game, move to the chosen folder when it differs, download,
 * read the folder again and refresh the shared state. Resolves with the folder read after the
 * download; the first failing step rejects with its error and skips the rest, the refresh included.
 */
export async function installRun(chosenFolder: string, deps: InstallRunDeps): Promise<string> {
  const running = await attempt(deps.isGameRunning).catch(() => false);
  if (running) {
    await attempt(deps.stopGame).catch(() => {});
    deps.setRunning(false);
    await deps.wait(AFTER_STOP_PAUSE_MS);
  }

  const current = await attempt(deps.getInstallDir);
  if (chosenFolder !== '' && chosenFolder !== current) {
    await attempt(() => deps.moveInstallDir(chosenFolder));
  }
  await attempt(deps.downloadGame);
  const folder = await attempt(deps.getInstallDir);
  // The shared state never rejects; a stray failure must not turn a finished install into an error.
  await attempt(deps.refresh).catch(() => {});
  return folder;
}
