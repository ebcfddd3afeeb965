// One wrapper per bound operation of the back end's `App` service. Each passes the call through
// unchanged: it resolves with the operation's JSON result or rejects with its error text. The
// operation names are those of the contract the back end generates: a name it does not bind does
// not type-check.
import { SERVICE, type OperationName } from './contract.generated';
import { callService } from './runtime';

function call<T>(name: OperationName, args: unknown[] = []): Promise<T> {
  return callService<T>(SERVICE, name, args);
}

export interface ReleaseAsset {
  name: string;
  browser_download_url: string;
}

export interface Release {
  tag_name: string;
  name: string;
  body: string;
  published_at: string;
  html_url: string;
  assets: ReleaseAsset[];
}

export interface GameVersionCheck {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  downloadUrl?: string;
  releaseUrl?: string;
}

export interface LauncherVersionCheck {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  /** Whether this user may replace the running launcher: false, and an update is refused at once. */
  canUpdateItself: boolean;
  downloadUrl?: string;
  signatureUrl?: string;
}

/** Payload of "install:download-progress". */
export interface DownloadProgress {
  stage: 'downloading' | 'extracting' | 'done';
  percent: number;
}

/** Payload of "install:verify-progress". */
export interface VerifyProgress {
  stage: 'verifying' | 'downloading' | 'repairing';
  percent: number;
}

/** What a check of the installed files found; paths are relative, with "/" separators, sorted. */
export interface GameFilesReport {
  checked: number;
  missing: string[];
  changed: string[];
  hasManifest: boolean;
}

/** Payload of "launcher:update-progress". */
export interface LauncherUpdateProgress {
  stage: 'downloading' | 'installing';
  percent: number;
}

/** Payload of "install:migration-progress". */
export interface MigrationProgress {
  current: number;
  total: number;
  percent: number;
  file: string;
}

export type GameOpts = Record<string, string>;

/** A compatibility layer found on this system. */
export interface CompatibilityLayerOption {
  kind: 'wine' | 'proton' | 'umu';
  path: string;
  name: string;
}

/** Which compatibility layer starts the game, and which ones could. */
export interface CompatibilityLayers {
  /** False where the game runs natively (Windows): there is nothing to choose. */
  needed: boolean;
  /** The chosen path; "" for Automatic. */
  choice: string;
  /** The Wine that Automatic would use; "" when none was found. */
  automatic: string;
  detected: CompatibilityLayerOption[];
  /** Why the stored settings could not be read; "" when they could. */
  problem: string;
}

/** What installing the newest game costs: bytes to download and, about, disk space needed. */
export interface GameDownloadSize {
  /** The release the sizes are of; "" when the feed offers none. */
  version: string;
  /** The archive's size from the feed; -1 when it does not say. */
  downloadBytes: number;
  /** An estimate (the archive and as much again unpacked); -1 with downloadBytes. */
  neededBytes: number;
}

export const DownloadGame = () => call<null>('DownloadGame');
/** Installs the game release tagged `tag` (older or newer), with the same progress as DownloadGame. */
export const DownloadGameVersion = (tag: string) => call<null>('DownloadGameVersion', [tag]);
export const GetCompatibilityLayers = () => call<CompatibilityLayers>('GetCompatibilityLayers');
/** Bytes per second; 0 when downloads are not limited. */
export const GetDownloadSpeedLimit = () => call<number>('GetDownloadSpeedLimit');
export const GetGameDownloadSize = () => call<GameDownloadSize>('GetGameDownloadSize');
export const GetGPUs = () => call<string[]>('GetGPUs');
export const GetGameOpts = () => call<GameOpts>('GetGameOpts');
export const GetGameReleases = () => call<Release[]>('GetGameReleases');
export const GetGameVersion = () => call<string>('GetGameVersion');
export const GetGameVersionCheck = () => call<GameVersionCheck>('GetGameVersionCheck');
export const GetGpuPreference = () => call<boolean>('GetGpuPreference');
export const GetInstallDir = () => call<string>('GetInstallDir');
export const GetLauncherReleases = () => call<Release[]>('GetLauncherReleases');
export const GetLauncherVersion = () => call<string>('GetLauncherVersion');
export const GetLauncherVersionCheck = () => call<LauncherVersionCheck>('GetLauncherVersionCheck');
export const IsGameRunning = () => call<boolean>('IsGameRunning');
export const LaunchGame = () => call<null>('LaunchGame');
export const MoveInstallDir = (newDir: string) => call<null>('MoveInstallDir', [newDir]);
export const OpenInstallFolder = () => call<null>('OpenInstallFolder');
export const RepairGameFiles = () => call<GameFilesReport>('RepairGameFiles');
export const ResetGameOptsDefaults = () => call<GameOpts>('ResetGameOptsDefaults');
export const SelectCompatibilityLayerFolder = (title: string) =>
  call<string>('SelectCompatibilityLayerFolder', [title]);
export const SelectInstallFolder = () => call<string>('SelectInstallFolder');
/** "" or "auto" chooses Automatic; a path that is no usable layer is refused and the old choice stays. */
export const SetCompatibilityLayer = (path: string) => call<CompatibilityLayers>('SetCompatibilityLayer', [path]);
/** Bytes per second, 0 for none; a negative or absurd value is refused and the old limit stays. */
export const SetDownloadSpeedLimit = (bytesPerSecond: number) => call<null>('SetDownloadSpeedLimit', [bytesPerSecond]);
export const SetGameOpt = (name: string, value: string) => call<null>('SetGameOpt', [name, value]);
export const SetGpuPreference = (preferHighPerformance: boolean) =>
  call<null>('SetGpuPreference', [preferHighPerformance]);
export const StopGame = () => call<null>('StopGame');
export const UninstallGame = () => call<null>('UninstallGame');
export const UpdateLauncher = () => call<null>('UpdateLauncher');
export const VerifyGameFiles = () => call<GameFilesReport>('VerifyGameFiles');
