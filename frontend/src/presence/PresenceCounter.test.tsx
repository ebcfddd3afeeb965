import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WebSocket as NodeWebSocket } from 'ws';
import { changeLanguage } from '../i18n/setup';
import type { Language } from '../i18n/languages';
import { PresenceCounter } from './PresenceCounter';
import { FakeSocket, startPresenceServer, type LoopbackPresence } from './testSupport';

const settings = vi.hoisted(() => ({ presenceScheme: 'wss', presenceEndpoint: 'presence.test' }));
vi.mock('../config', () => ({ config: settings }));

const badge = () => document.querySelector('.hud-online-players .hud-badge');

afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  await changeLanguage('en');
});

describe('with the presence service on loopback', () => {
  let service: LoopbackPresence;

  beforeEach(async () => {
    service = await startPresenceServer();
    settings.presenceScheme = 'ws';
    settings.presenceEndpoint = service.endpoint;
    // The page's WebSocket; jsdom's own cannot deliver its open event inside the test runner.
    vi.stubGlobal('WebSocket', NodeWebSocket);
  });

  afterEach(() => service.close());

  it('reads "Offline" in amber until the connection opens, then the count in cyan', async () => {
    const connection = service.nextConnection();
    render(<PresenceCounter />);
    expect(badge()).toHaveClass('hud-badge--warn');
    expect(badge()).toHaveTextContent('Offline');

    const client = await connection;
    await screen.findByText('0 players online');
    expect(badge()).toHaveClass('hud-badge--ok');
    expect(service.paths).toEqual(['/api/v1/ws/presence']);

    client.send(JSON.stringify({ onlinePlayers: 1 }));
    await screen.findByText('1 player online');
    client.send(JSON.stringify({ onlinePlayers: 12 }));
    await screen.findByText('12 players online');

    client.terminate();
    await screen.findByText('Offline');
    expect(badge()).toHaveClass('hud-badge--warn');
  });

  it('closes its connection when removed', async () => {
    const connection = service.nextConnection();
    const view = render(<PresenceCounter />);
    const client = await connection;
    await screen.findByText('0 players online');
    const closed = new Promise((resolve) => client.once('close', resolve));
    view.unmount();
    await closed;
  });
});

describe('texts by language', () => {
  beforeEach(() => {
    FakeSocket.made = [];
    settings.presenceScheme = 'wss';
    settings.presenceEndpoint = 'presence.test';
    vi.stubGlobal('WebSocket', FakeSocket);
  });

  function connected(count: number) {
    render(<PresenceCounter />);
    act(() => {
      FakeSocket.last.open();
      FakeSocket.last.message(JSON.stringify({ onlinePlayers: count }));
    });
  }

  it.each([
    ['en', 0, '0 players online'],
    ['en', 1, '1 player online'],
    ['en', 2, '2 players online'],
    ['fr', 0, '0 joueur en ligne'],
    ['fr', 1, '1 joueur en ligne'],
    ['fr', 2, '2 joueurs en ligne'],
    ['it', 0, '0 giocatori online'],
    ['it', 1, '1 giocatore online'],
    ['it', 1000000, '1000000 giocatori online'],
  ] as const)('%s with %d', async (language: Language, count, text) => {
    await changeLanguage(language);
    connected(count);
    expect(badge()).toHaveTextContent(text);
  });

  it('switches at once when the language changes', async () => {
    render(<PresenceCounter />);
    expect(FakeSocket.last.url).toBe('wss://presence.test/api/v1/ws/presence');
    await act(async () => {
      await changeLanguage('fr');
    });
    expect(badge()).toHaveTextContent('Hors ligne');
    act(() => {
      FakeSocket.last.open();
      FakeSocket.last.message('{"onlinePlayers":5}');
    });
    expect(badge()).toHaveTextContent('5 joueurs en ligne');
    await act(async () => {
      await changeLanguage('it');
    });
    expect(badge()).toHaveTextContent('5 giocatori online');
  });
});
