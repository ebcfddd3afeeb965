// Pure readings behind LauncherStateProvider: how the answers of the back end become state.
import type { GameVersionCheck, LauncherVersionCheck } from './app';
import type { Settled } from './settle';

export interface GameState {
  installed: boolean;
  gameVersion: string | null;
  updateAvailable: boolean;
  online: boolean;
}

export interface LauncherInfo {
  launcherVersion: string | null;
  launcherLatestVersion: string | null;
  launcherUpdateAvailable: boolean;
  /** False where UpdateLauncher would fail at once (an install this user cannot replace). */
  launcherCanUpdateItself: boolean;
  launcherOnline: boolean;
}

export const INITIAL_GAME_STATE: GameState = {
  installed: false,
  gameVersion: null,
  updateAvailable: false,
  online: true,
};

export const INITIAL_LAUNCHER_INFO: LauncherInfo = {
  launcherVersion: null,
  launcherLatestVersion: null,
  launcherUpdateAvailable: false,
  launcherCanUpdateItself: true,
  launcherOnline: true,
};

function nonEmpty(value: string): string | null {
  return value !== '' ? value : null;
}

export function gameStateFrom(local: Settled<string>, check: Settled<GameVersionCheck>): GameState {
  const localVersion = local.ok ? nonEmpty(local.value) : null;
  if (!check.ok) {
    return { online: false, gameVersion: localVersion, installed: localVersion !== null, updateAvailable: false };
  }
  const gameVersion = nonEmpty(check.value.currentVersion) ?? localVersion;
  return {
    online: true,
    gameVersion,
    installed: gameVersion !== null,
    updateAvailable: check.value.updateAvailable,
  };
}

export function launcherInfoFrom(local: Settled<string>, check: Settled<LauncherVersionCheck>): LauncherInfo {
  const localVersion = local.ok ? nonEmpty(local.value) : null;
  if (!check.ok) {
    return {
      launcherVersion: localVersion,
      launcherLatestVersion: null,
      launcherUpdateAvailable: false,
      launcherCanUpdateItself: true,
      launcherOnline: false,
    };
  }
  return {
    launcherVersion: nonEmpty(check.value.currentVersion) ?? localVersion,
    launcherLatestVersion: nonEmpty(check.value.latestVersion),
    launcherUpdateAvailable: check.value.updateAvailable,
    launcherCanUpdateItself: check.value.canUpdateItself !== false,
    launcherOnline: true,
  };
}
