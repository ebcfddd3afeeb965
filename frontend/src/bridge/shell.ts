// Operations the shell itself provides to the page (window control, environment).
import { callService } from './runtime';

const SERVICE = 'runtime';

export interface Environment {
  platform: string;
  [key: string]: unknown;
}

export function WindowMinimise(): Promise<void> {
  return callService<void>(SERVICE, 'WindowMinimise', []);
}

export function WindowStartDrag(): Promise<void> {
  return callService<void>(SERVICE, 'WindowStartDrag', []);
}

export function BrowserOpenURL(url: string): Promise<void> {
  return callService<void>(SERVICE, 'BrowserOpenURL', [url]);
}

export function Environment(): Promise<Environment> {
  return callService<Environment>(SERVICE, 'Environment', []);
}

export function Quit(): Promise<void> {
  return callService<void>(SERVICE, 'Quit', []);
}
