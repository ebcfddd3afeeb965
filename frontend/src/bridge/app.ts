// One wrapper per bound operation of the back end's `App` service. Each passes the call through
// unchanged and resolves with the operation's result, checked against the type the contract the
// back end generates gives it, or rejects with the operation's error text. Names, arguments and
// results all come from that contract: a wrapper that disagrees with the back end does not
// type-check.
import { OPERATIONS, SERVICE, type OperationName, type OperationTypes } from './contract.generated';
import { callChecked } from './contractValue';

// The records the page uses, under their contract names.
export type {
  CompatibilityLayerOption,
  CompatibilityLayers,
  DownloadPlan,
  DownloadProgress,
  GameDownloadSize,
  GameFilesReport,
  GameVersionCheck,
  LauncherUpdateProgress,
  LauncherVersionCheck,
  MigrationProgress,
  Release,
  ReleaseAsset,
  VerifyProgress,
} from './contract.generated';

export type GameOpts = OperationTypes['GetGameOpts']['result'];

function call<N extends OperationName>(name: N, ...args: OperationTypes[N]['params']) {
  return callChecked<OperationTypes[N]['result']>(SERVICE, name, args, OPERATIONS[name].result);
}

export const DownloadGame = () => call('DownloadGame');
/** Installs the game release tagged `tag` (older or newer), with the same progress as DownloadGame. */
export const DownloadGameVersion = (tag: string) => call('DownloadGameVersion', tag);
export const GetCompatibilityLayers = () => call('GetCompatibilityLayers');
/** Bytes per second; 0 when downloads are not limited. */
export const GetDownloadSpeedLimit = () => call('GetDownloadSpeedLimit');
export const GetGameDownloadSize = () => call('GetGameDownloadSize');
export const GetGPUs = () => call('GetGPUs');
export const GetGameOpts = () => call('GetGameOpts');
export const GetGameReleases = () => call('GetGameReleases');
export const GetGameVersion = () => call('GetGameVersion');
export const GetGameVersionCheck = () => call('GetGameVersionCheck');
export const GetGpuPreference = () => call('GetGpuPreference');
export const GetInstallDir = () => call('GetInstallDir');
export const GetLauncherReleases = () => call('GetLauncherReleases');
export const GetLauncherVersion = () => call('GetLauncherVersion');
export const GetLauncherVersionCheck = () => call('GetLauncherVersionCheck');
export const IsGameRunning = () => call('IsGameRunning');
export const LaunchGame = () => call('LaunchGame');
export const MoveInstallDir = (newDir: string) => call('MoveInstallDir', newDir);
export const OpenInstallFolder = () => call('OpenInstallFolder');
export const RepairGameFiles = () => call('RepairGameFiles');
export const ResetGameOptsDefaults = () => call('ResetGameOptsDefaults');
export const SelectCompatibilityLayerFolder = (title: string) => call('SelectCompatibilityLayerFolder', title);
export const SelectInstallFolder = () => call('SelectInstallFolder');
/** "" or "auto" chooses Automatic; a path that is no usable layer is refused and the old choice stays. */
export const SetCompatibilityLayer = (path: string) => call('SetCompatibilityLayer', path);
/** Bytes per second, 0 for none; a negative or absurd value is refused and the old limit stays. */
export const SetDownloadSpeedLimit = (bytesPerSecond: number) => call('SetDownloadSpeedLimit', bytesPerSecond);
export const SetGameOpt = (name: string, value: string) => call('SetGameOpt', name, value);
export const SetGpuPreference = (preferHighPerformance: boolean) => call('SetGpuPreference', preferHighPerformance);
export const StopGame = () => call('StopGame');
export const UninstallGame = () => call('UninstallGame');
export const UpdateLauncher = () => call('UpdateLauncher');
export const VerifyGameFiles = () => call('VerifyGameFiles');
