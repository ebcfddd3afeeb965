// The connection to the community's presence service: one socket at a time, a new attempt a fixed
// time after every close, and the last reported count kept across reconnections.

export const PRESENCE_PATH = '/api/v1/ws/presence';
export const RECONNECT_DELAY = 4000;

export interface PresenceStatus {
  connected: boolean;
  count: number;
}

/** The part of the page's WebSocket that the counter uses. */
export interface PresenceSocket {
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onclose: ((event: unknown) => void) | null;
  close(): void;
}

export type PresenceSocketFactory = (url: string) => PresenceSocket;

/** The endpoint's host (with an optional port) joined to the scheme and the service's path. */
export function presenceUrl(scheme: string, endpoint: string): string {
  const host = endpoint.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '').replace(/\/+$/, '');
  return `${scheme}://${host}${PRESENCE_PATH}`;
}

/** The count in one message, or null when the message is not a JSON object with a numeric count. */
export function readOnlinePlayers(data: unknown): number | null {
  if (typeof data !== 'string') return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return null;
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
  const value = (parsed as Record<string, unknown>).onlinePlayers;
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

const pageSocket: PresenceSocketFactory = (url) => new WebSocket(url) as unknown as PresenceSocket;

/**
 * Keeps a connection to `url` until the returned dispose is called, reporting every change of
 * status to `onStatus`. The first status (not connected, count 0) is the caller's to assume.
 */
export function connectPresence(
  url: string,
  onStatus: (status: PresenceStatus) => void,
  createSocket: PresenceSocketFactory = pageSocket,
): () => void {
  let status: PresenceStatus = { connected: false, count: 0 };
  let socket: PresenceSocket | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let disposed = false;

  const update = (next: PresenceStatus) => {
    if (disposed || (next.connected === status.connected && next.count === status.count)) return;
    status = next;
    onStatus(status);
  };

  const scheduleReconnect = () => {
    if (disposed || timer !== null) return;
    timer = setTimeout(() => {
      timer = null;
      connect();
    }, RECONNECT_DELAY);
  };

  const connect = () => {
    if (disposed) return;
    let current: PresenceSocket;
    try {
      current = createSocket(url);
    } catch {
      // An address the page refuses is treated like an unreachable service.
      scheduleReconnect();
      return;
    }
    socket = current;
    current.onopen = () => {
      if (socket === current) update({ ...status, connected: true });
    };
    current.onmessage = (event) => {
      if (socket !== current) return;
      const count = readOnlinePlayers(event.data);
      if (count !== null) update({ ...status, count });
    };
    current.onerror = () => {
      try {
        current.close();
      } catch {
        // already closing
      }
    };
    current.onclose = () => {
      // A socket replaced or disposed of has no say any more.
      if (socket !== current) return;
      socket = null;
      update({ ...status, connected: false });
      scheduleReconnect();
    };
  };

  connect();

  return () => {
    disposed = true;
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    const current = socket;
    socket = null;
    if (current) {
      try {
        current.close();
      } catch {
        // closing a socket that never opened may throw in some engines
      }
    }
  };
}
