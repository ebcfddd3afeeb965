// Test helpers: a presence service on loopback speaking the real protocol, and a fake socket
// whose events the test fires by hand (for timing, with fake timers).
import { WebSocketServer, type WebSocket as ServerSocket } from 'ws';
import type { PresenceSocket } from './presence';

export interface LoopbackPresence {
  /** host:port, as the build setting holds it. */
  endpoint: string;
  /** Request paths of every connection made so far. */
  paths: string[];
  /** The connections that are open on the server side, oldest first. */
  clients: ServerSocket[];
  nextConnection(): Promise<ServerSocket>;
  close(): Promise<void>;
}

export async function startPresenceServer(): Promise<LoopbackPresence> {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  await new Promise<void>((resolve) => server.once('listening', () => resolve()));
  const { port } = server.address() as { port: number };
  const paths: string[] = [];
  const clients: ServerSocket[] = [];
  const waiting: ((socket: ServerSocket) => void)[] = [];
  server.on('connection', (socket, request) => {
    paths.push(request.url ?? '');
    clients.push(socket);
    socket.on('close', () => clients.splice(clients.indexOf(socket), 1));
    waiting.shift()?.(socket);
  });
  return {
    endpoint: `127.0.0.1:${port}`,
    paths,
    clients,
    nextConnection: () => new Promise((resolve) => waiting.push(resolve)),
    close: () =>
      new Promise<void>((resolve) => {
        for (const client of server.clients) client.terminate();
        server.close(() => resolve());
      }),
  };
}

/** Behaves like the page's WebSocket as far as the counter sees it; events are fired by the test. */
export class FakeSocket implements PresenceSocket {
  static made: FakeSocket[] = [];
  onopen: PresenceSocket['onopen'] = null;
  onmessage: PresenceSocket['onmessage'] = null;
  onerror: PresenceSocket['onerror'] = null;
  onclose: PresenceSocket['onclose'] = null;
  closeCalls = 0;
  private closed = false;

  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }

  static get last(): FakeSocket {
    return FakeSocket.made[FakeSocket.made.length - 1];
  }

  open() {
    this.onopen?.({});
  }

  message(data: unknown) {
    this.onmessage?.({ data });
  }

  /** A failed attempt or a broken connection: error, then (from close()) the close event. */
  fail() {
    this.onerror?.({});
  }

  /** The service or the network ends the connection. */
  drop() {
    this.finish();
  }

  close() {
    this.closeCalls += 1;
    // Like a browser, the close event comes later, not inside close().
    queueMicrotask(() => this.finish());
  }

  private finish() {
    if (this.closed) return;
    this.closed = true;
    this.onclose?.({});
  }
}
