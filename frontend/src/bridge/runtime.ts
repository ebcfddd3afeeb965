// Page side of the bridge to the native shell. Importing this module installs `window.quorvalix`.
//
// Page → shell: a JSON string {"kind":"call","id","service","name","args"} posted to the
// WebKit message handler "quorvalix".
// Shell → page: the shell evaluates `window.quorvalix._settle(id, ok, value)` to answer a call
// and `window.quorvalix._deliver(batch)` to hand over events.

import { RUNTIME_SERVICE, type RuntimeOperationName } from './contract.generated';

const START_DRAG: RuntimeOperationName = 'WindowStartDrag';

/** CSS custom property that marks an element as a window-drag area ("drag" / "no-drag"). */
export const DRAGGABLE_PROPERTY = '--quorvalix-draggable';

/** Rejection reason of every call made where the shell is not present. */
export const BRIDGE_UNAVAILABLE = 'the launcher bridge is not available outside the launcher window';

// Handlers take whatever the emitter sent; `any` lets callers annotate their own parameter types.
export type EventHandler = (...data: any[]) => void;

export interface EventEnvelope {
  name: string;
  data: unknown[];
}

export interface QuorvalixBridge {
  /** Calls `name` of `service` in the back end. Rejects with the back end's message (a string). */
  call(service: string, name: string, args?: unknown[]): Promise<unknown>;
  /** Registers a handler for events called `name`; the returned function cancels it. */
  on(name: string, handler: EventHandler): () => void;
  /** Used by the shell: answers call `id`. */
  _settle(id: number, ok: boolean, value: unknown): void;
  /** Used by the shell: hands over a batch of events, in emission order. */
  _deliver(batch: EventEnvelope[]): void;
}

interface MessageHandler {
  postMessage(message: string): void;
}

declare global {
  interface Window {
    quorvalix: QuorvalixBridge;
    webkit?: { messageHandlers?: { quorvalix?: MessageHandler } };
  }
}

interface Pending {
  resolve(value: unknown): void;
  reject(reason: unknown): void;
}

interface Registration {
  handler: EventHandler;
}

/** Builds a bridge bound to `host`; the handler is looked up on every call, not captured once. */
export function createBridge(host: Window = window): QuorvalixBridge {
  let lastId = 0;
  const pending = new Map<number, Pending>();
  const registrations = new Map<string, Registration[]>();

  const call = (service: string, name: string, args: unknown[] = []): Promise<unknown> => {
    const channel = host.webkit?.messageHandlers?.quorvalix;
    if (!channel) return Promise.reject(BRIDGE_UNAVAILABLE);
    if (!Array.isArray(args)) return Promise.reject(`arguments of ${service}.${name} must be an array`);

    const id = ++lastId;
    let text: string;
    try {
      text = JSON.stringify({ kind: 'call', id, service, name, args });
    } catch (error) {
      return Promise.reject(`arguments of ${service}.${name} cannot be sent: ${describe(error)}`);
    }
    return new Promise<unknown>((resolve, reject) => {
      pending.set(id, { resolve, reject });
      try {
        channel.postMessage(text);
      } catch (error) {
        pending.delete(id);
        reject(`${service}.${name} could not be sent: ${describe(error)}`);
      }
    });
  };

  const on = (name: string, handler: EventHandler): (() => void) => {
    // A fresh object per registration, so registering one function twice gives two that cancel apart.
    const registration: Registration = { handler };
    const list = registrations.get(name) ?? [];
    list.push(registration);
    registrations.set(name, list);
    return () => {
      const current = registrations.get(name);
      if (!current) return;
      const index = current.indexOf(registration);
      if (index < 0) return;
      current.splice(index, 1);
      if (current.length === 0) registrations.delete(name);
    };
  };

  const _settle = (id: number, ok: boolean, value: unknown): void => {
    const entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    if (ok) entry.resolve(value === undefined ? null : value);
    else entry.reject(value);
  };

  const _deliver = (batch: EventEnvelope[]): void => {
    if (!Array.isArray(batch)) return;
    for (const envelope of batch) {
      if (!envelope || typeof envelope.name !== 'string') continue;
      const list = registrations.get(envelope.name);
      if (!list) continue;
      const data = Array.isArray(envelope.data) ? envelope.data : [];
      // Copy: a handler may cancel itself or others while we iterate.
      for (const { handler } of [...list]) {
        try {
          handler(...data);
        } catch (error) {
          console.error(`quorvalix: handler for "${envelope.name}" failed`, error);
        }
      }
    }
  };

  return { call, on, _settle, _deliver };
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Value of the drag marker for `start`, taking the nearest element that sets it. */
export function draggableValue(start: EventTarget | null, host: Window = window): string {
  let element: Element | null = start instanceof Element ? start : start instanceof Node ? start.parentElement : null;
  // Engines inherit custom properties, so the first element usually answers; the walk covers
  // engines (jsdom) that only report what is set on the element itself.
  while (element) {
    const value = host.getComputedStyle(element).getPropertyValue(DRAGGABLE_PROPERTY).trim();
    if (value) return value;
    element = element.parentElement;
  }
  return '';
}

function installDragMarker(host: Window, bridge: QuorvalixBridge): void {
  host.addEventListener('mousedown', (event: MouseEvent) => {
    // Only a single primary press starts a drag; double clicks and other buttons stay with the page.
    if (event.button !== 0 || event.detail > 1) return;
    if (draggableValue(event.target, host) !== 'drag') return;
    event.preventDefault();
    bridge.call(RUNTIME_SERVICE, START_DRAG, []).catch(() => {});
  });
}

/** Installs the global once; later calls keep the existing one and its pending calls. */
export function installBridge(host: Window = window): QuorvalixBridge {
  if (!host.quorvalix) {
    const bridge = createBridge(host);
    Object.defineProperty(host, 'quorvalix', { value: bridge, writable: false, configurable: false, enumerable: true });
    installDragMarker(host, bridge);
  }
  return host.quorvalix;
}

installBridge();

/** Typed call through the global bridge. */
export function callService<T = unknown>(service: string, name: string, args: unknown[] = []): Promise<T> {
  return window.quorvalix.call(service, name, args) as Promise<T>;
}

/** Subscribes through the global bridge; returns the cancel function. */
export function subscribe<A extends unknown[] = unknown[]>(name: string, handler: (...data: A) => void): () => void {
  return window.quorvalix.on(name, handler as EventHandler);
}
