// The operations of the shell's own page-side `runtime` service that the launcher uses, and the
// subscription to the back end's events. Names and types come from the generated contract.
import {
  EVENTS,
  RUNTIME_OPERATIONS,
  RUNTIME_SERVICE,
  type EventName,
  type EventPayloads,
  type RuntimeOperationName,
  type RuntimeOperationTypes,
} from './contract.generated';
import { callChecked, contractValue } from './contractValue';
import { subscribe } from './runtime';

export type { Environment } from './contract.generated';

function call<N extends RuntimeOperationName>(name: N, ...args: RuntimeOperationTypes[N]['params']) {
  return callChecked<RuntimeOperationTypes[N]['result']>(RUNTIME_SERVICE, name, args, RUNTIME_OPERATIONS[name].result);
}

/**
 * Registers `handler` for every emission of the back-end event `name`; returns its cancel. The
 * handler gets the payload checked against the event's declared type; one that is not of it is
 * dropped.
 */
export function subscribeEvent<E extends EventName>(name: E, handler: (payload: EventPayloads[E]) => void): () => void {
  const type = EVENTS[name].payload;
  return subscribe(name, (payload: unknown = null) => {
    const checked = contractValue(payload, type);
    if (checked !== undefined) handler(checked as EventPayloads[E]);
  });
}

export const minimiseWindow = () => call('WindowMinimise');
export const openInBrowser = (url: string) => call('BrowserOpenURL', url);
export const getEnvironment = () => call('Environment');
export const quitApp = () => call('Quit');
