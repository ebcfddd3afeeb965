// Operations of the launcher's own back-end service.
import { callService } from './runtime';

const SERVICE = 'App';

export function GetLauncherVersion(): Promise<string> {
  return callService<string>(SERVICE, 'GetLauncherVersion', []);
}
