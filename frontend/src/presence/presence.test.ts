import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WebSocket as NodeWebSocket } from 'ws';
import {
  RECONNECT_DELAY,
  connectPresence,
  presenceUrl,
  readOnlinePlayers,
  type PresenceSocket,
  type PresenceStatus,
} from './presence';
import { FakeSocket, startPresenceServer, type LoopbackPresence } from './testSupport';

describe('messages', () => {
  it.each([
    ['an object with a count', '{"onlinePlayers":12}', 12],
    ['other fields beside it', '{"onlinePlayers":3,"region":"eu","onlinePlayersText":"x"}', 3],
    ['a zero count', '{"onlinePlayers":0}', 0],
    ['the count as a text', '{"onlinePlayers":"7"}', null],
    ['a bare number', '5', null],
    ['null', 'null', null],
    ['an array', '[{"onlinePlayers":4}]', null],
    ['no count', '{"players":4}', null],
    ['a null count', '{"onlinePlayers":null}', null],
    ['not JSON', 'onlinePlayers=4', null],
    ['an empty text', '', null],
    ['binary data', new ArrayBuffer(4), null],
  ])('%s', (_label, data, count) => {
    expect(readOnlinePlayers(data)).toBe(count);
  });
});

it.each([
  ['wss', 'presence.quorvalix.net', 'wss://presence.quorvalix.net/api/v1/ws/presence'],
  ['wss', 'presence.quorvalix.net/', 'wss://presence.quorvalix.net/api/v1/ws/presence'],
  ['ws', '127.0.0.1:8099', 'ws://127.0.0.1:8099/api/v1/ws/presence'],
  ['wss', 'wss://presence.quorvalix.net', 'wss://presence.quorvalix.net/api/v1/ws/presence'],
])('the address from scheme %s and endpoint %s', (scheme, endpoint, url) => {
  expect(presenceUrl(scheme, endpoint)).toBe(url);
});

describe('against a presence service on loopback', () => {
  let service: LoopbackPresence;
  let dispose: () => void = () => {};
  let statuses: PresenceStatus[];
  const nodeSocket = (url: string) => new NodeWebSocket(url) as unknown as PresenceSocket;

  function until(check: (status: PresenceStatus) => boolean): Promise<void> {
    return vi.waitFor(
      () => {
        const last = statuses[statuses.length - 1];
        if (!last || !check(last)) throw new Error(`status so far: ${JSON.stringify(statuses)}`);
      },
      { timeout: 6000, interval: 10 },
    );
  }

  beforeEach(async () => {
    service = await startPresenceServer();
    statuses = [];
  });

  afterEach(async () => {
    dispose();
    await service.close();
  });

  it('connects to the presence path, follows numeric counts and ignores every other message', async () => {
    const connection = service.nextConnection();
    dispose = connectPresence(presenceUrl('ws', service.endpoint), (s) => statuses.push(s), nodeSocket);
    const client = await connection;
    expect(service.paths).toEqual(['/api/v1/ws/presence']);
    await until((s) => s.connected);

    client.send('{"onlinePlayers":12}');
    for (const junk of ['5', 'null', '{"onlinePlayers":"7"}', 'not json', '[3]', '{}']) client.send(junk);
    client.send(Buffer.from('{"onlinePlayers":99}'), { binary: true });
    client.send('{"onlinePlayers":1,"extra":true}');
    await until((s) => s.count === 1);

    expect(statuses).toEqual([
      { connected: true, count: 0 },
      { connected: true, count: 12 },
      { connected: true, count: 1 },
    ]);
  });

  it('keeps the count across a dropped connection and reconnects 4 s after the close', async () => {
    const first = service.nextConnection();
    dispose = connectPresence(presenceUrl('ws', service.endpoint), (s) => statuses.push(s), nodeSocket);
    (await first).send('{"onlinePlayers":12}');
    await until((s) => s.count === 12);

    const second = service.nextConnection();
    const droppedAt = Date.now();
    service.clients[0].terminate();
    await until((s) => !s.connected);
    expect(statuses[statuses.length - 1]).toEqual({ connected: false, count: 12 });

    await second;
    expect(Date.now() - droppedAt).toBeGreaterThanOrEqual(RECONNECT_DELAY - 50);
    await until((s) => s.connected);
    expect(statuses[statuses.length - 1]).toEqual({ connected: true, count: 12 });
    expect(service.paths).toHaveLength(2);
  }, 10000);

  it('closes its connection when disposed', async () => {
    const connection = service.nextConnection();
    dispose = connectPresence(presenceUrl('ws', service.endpoint), (s) => statuses.push(s), nodeSocket);
    const client = await connection;
    await until((s) => s.connected);
    const closed = new Promise((resolve) => client.once('close', resolve));
    dispose();
    await closed;
    // The close that follows is not reported: the counter is gone.
    expect(statuses).toEqual([{ connected: true, count: 0 }]);
  });
});

describe('reconnect timing', () => {
  let statuses: PresenceStatus[];
  let dispose: () => void;
  const fakeSocket = (url: string) => new FakeSocket(url);
  const flush = () => vi.advanceTimersByTimeAsync(0);

  beforeEach(() => {
    vi.useFakeTimers();
    FakeSocket.made = [];
    statuses = [];
    dispose = connectPresence('wss://presence.test/api/v1/ws/presence', (s) => statuses.push(s), fakeSocket);
  });

  afterEach(() => {
    dispose();
    vi.useRealTimers();
  });

  it('tries again every 4 s while the service is unreachable, without growing the delay', async () => {
    for (let attempt = 1; attempt <= 5; attempt++) {
      expect(FakeSocket.made).toHaveLength(attempt);
      FakeSocket.last.fail();
      await flush();
      expect(FakeSocket.last.closeCalls).toBe(1);
      await vi.advanceTimersByTimeAsync(RECONNECT_DELAY - 1);
      expect(FakeSocket.made).toHaveLength(attempt);
      await vi.advanceTimersByTimeAsync(1);
    }
    expect(FakeSocket.made.map((socket) => socket.url)).toEqual(
      Array(6).fill('wss://presence.test/api/v1/ws/presence'),
    );
    // Never reported as connected.
    expect(statuses).toEqual([]);
  });

  it('reconnects 4 s after a close by the service, with one socket at a time', async () => {
    FakeSocket.last.open();
    FakeSocket.last.message('{"onlinePlayers":3}');
    FakeSocket.last.drop();
    expect(statuses[statuses.length - 1]).toEqual({ connected: false, count: 3 });
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY);
    expect(FakeSocket.made).toHaveLength(2);
    // Events of the old socket arriving late change nothing.
    FakeSocket.made[0].message('{"onlinePlayers":40}');
    FakeSocket.made[0].open();
    expect(statuses[statuses.length - 1]).toEqual({ connected: false, count: 3 });
    FakeSocket.last.open();
    expect(statuses[statuses.length - 1]).toEqual({ connected: true, count: 3 });
  });

  it('disposed while waiting to reconnect: no further attempt', async () => {
    FakeSocket.last.fail();
    await flush();
    dispose();
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY * 3);
    expect(FakeSocket.made).toHaveLength(1);
  });

  it('disposed while connected: the socket is closed and its close starts nothing', async () => {
    FakeSocket.last.open();
    const reported = statuses.length;
    dispose();
    expect(FakeSocket.last.closeCalls).toBe(1);
    await flush();
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY * 3);
    expect(FakeSocket.made).toHaveLength(1);
    expect(statuses).toHaveLength(reported);
  });

  it('an address the page refuses counts as an unreachable service', async () => {
    dispose();
    let calls = 0;
    dispose = connectPresence(
      'wss://bad',
      () => {},
      () => {
        calls += 1;
        throw new SyntaxError('invalid URL');
      },
    );
    expect(calls).toBe(1);
    await vi.advanceTimersByTimeAsync(RECONNECT_DELAY);
    expect(calls).toBe(2);
  });
});
