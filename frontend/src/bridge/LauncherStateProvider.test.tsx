import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GameVersionCheck, LauncherVersionCheck } from './app';
import { LauncherStateProvider, useLauncherState, type LauncherState } from './LauncherStateProvider';

// The bridge is mocked at its module boundary: the wrappers and the event subscription.
const backend = vi.hoisted(() => ({
  GetGameVersion: vi.fn<() => Promise<string>>(),
  GetGameVersionCheck: vi.fn<() => Promise<GameVersionCheck>>(),
  GetLauncherVersion: vi.fn<() => Promise<string>>(),
  GetLauncherVersionCheck: vi.fn<() => Promise<LauncherVersionCheck>>(),
  IsGameRunning: vi.fn<() => Promise<boolean>>(),
}));
const events = vi.hoisted(() => ({ handlers: new Map<string, Set<() => void>>() }));

vi.mock('./app', () => backend);
vi.mock('./shell', () => ({
  subscribeEvent: (name: string, handler: () => void) => {
    const set = events.handlers.get(name) ?? new Set();
    set.add(handler);
    events.handlers.set(name, set);
    return () => set.delete(handler);
  },
}));

function emit(name: string) {
  act(() => events.handlers.get(name)?.forEach((handler) => handler()));
}

const never = <T,>() => new Promise<T>(() => {});
const check = (currentVersion: string, updateAvailable = false): GameVersionCheck => ({
  currentVersion,
  latestVersion: '2.0.0',
  updateAvailable,
});

let latest: LauncherState;
function Probe() {
  latest = useLauncherState();
  return null;
}

async function mount() {
  const view = render(
    <LauncherStateProvider>
      <Probe />
    </LauncherStateProvider>,
  );
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  return view;
}

beforeEach(() => {
  events.handlers.clear();
  backend.GetGameVersion.mockResolvedValue('');
  backend.GetGameVersionCheck.mockResolvedValue(check(''));
  backend.GetLauncherVersion.mockResolvedValue('1.0.4');
  backend.GetLauncherVersionCheck.mockResolvedValue({
    currentVersion: '1.0.4',
    latestVersion: '1.0.4',
    updateAvailable: false,
    canUpdateItself: true,
  });
  backend.IsGameRunning.mockResolvedValue(false);
});

afterEach(() => vi.clearAllMocks());

describe('game reading', () => {
  it.each([
    [
      'feed unreachable, game installed',
      () => Promise.resolve('1.2.0'),
      () => Promise.reject('dial tcp: no route'),
      { online: false, installed: true, gameVersion: '1.2.0', updateAvailable: false },
    ],
    [
      'feed unreachable, nothing installed',
      () => Promise.resolve(''),
      () => Promise.reject('timeout'),
      { online: false, installed: false, gameVersion: null, updateAvailable: false },
    ],
    [
      'local version rejected, check has one',
      () => Promise.reject('read version.txt: denied'),
      () => Promise.resolve(check('1.3.0', true)),
      { online: true, installed: true, gameVersion: '1.3.0', updateAvailable: true },
    ],
    [
      'both versions empty, update offered',
      () => Promise.resolve(''),
      () => Promise.resolve(check('', true)),
      { online: true, installed: false, gameVersion: null, updateAvailable: true },
    ],
    [
      'check empty, local version known',
      () => Promise.resolve('1.1.0'),
      () => Promise.resolve(check('', false)),
      { online: true, installed: true, gameVersion: '1.1.0', updateAvailable: false },
    ],
  ])('%s', async (_label, local, remote, expected) => {
    backend.GetGameVersion.mockImplementation(local);
    backend.GetGameVersionCheck.mockImplementation(remote as () => Promise<GameVersionCheck>);
    await mount();
    expect(latest).toMatchObject(expected);
  });

  it('starts with the documented values before any answer', async () => {
    for (const fn of Object.values(backend)) (fn as ReturnType<typeof vi.fn>).mockReturnValue(never());
    await mount();
    expect(latest).toMatchObject({
      installed: false,
      gameVersion: null,
      updateAvailable: false,
      online: true,
      running: false,
      launcherVersion: null,
      launcherLatestVersion: null,
      launcherUpdateAvailable: false,
      launcherCanUpdateItself: true,
      launcherOnline: true,
    });
  });

  it('refresh reads again, and the reading that completes last wins', async () => {
    await mount();
    let finishFirst!: (value: GameVersionCheck) => void;
    let finishSecond!: (value: GameVersionCheck) => void;
    backend.GetGameVersion.mockResolvedValue('');
    backend.GetGameVersionCheck.mockReturnValueOnce(
      new Promise((resolve) => (finishFirst = resolve)),
    ).mockReturnValueOnce(new Promise((resolve) => (finishSecond = resolve)));

    await act(async () => {
      void latest.refresh();
      void latest.refresh();
      await Promise.resolve();
      await Promise.resolve();
    });
    await act(async () => finishSecond(check('2.0.0')));
    await act(async () => finishFirst(check('1.9.0')));
    expect(latest.gameVersion).toBe('1.9.0');
  });
});

describe('launcher reading', () => {
  it.each([
    [
      'check resolves',
      () =>
        Promise.resolve({
          currentVersion: '1.0.4',
          latestVersion: '1.1.0',
          updateAvailable: true,
          canUpdateItself: true,
        }),
      {
        launcherVersion: '1.0.4',
        launcherLatestVersion: '1.1.0',
        launcherUpdateAvailable: true,
        launcherCanUpdateItself: true,
        launcherOnline: true,
      },
    ],
    [
      'check says this install cannot replace itself',
      () =>
        Promise.resolve({
          currentVersion: '1.0.4',
          latestVersion: '1.1.0',
          updateAvailable: true,
          canUpdateItself: false,
        }),
      { launcherUpdateAvailable: true, launcherCanUpdateItself: false, launcherOnline: true },
    ],
    [
      'check has empty texts',
      () => Promise.resolve({ currentVersion: '', latestVersion: '', updateAvailable: false }),
      { launcherVersion: '1.0.4', launcherLatestVersion: null, launcherUpdateAvailable: false, launcherOnline: true },
    ],
    [
      'check rejects',
      () => Promise.reject('github api returned 403: rate limited'),
      { launcherVersion: '1.0.4', launcherLatestVersion: null, launcherUpdateAvailable: false, launcherOnline: false },
    ],
  ])('%s', async (_label, remote, expected) => {
    backend.GetLauncherVersionCheck.mockImplementation(remote as () => Promise<LauncherVersionCheck>);
    await mount();
    expect(latest).toMatchObject(expected);
  });

  it('is read once, not again on refresh', async () => {
    await mount();
    await act(() => latest.refresh());
    expect(backend.GetLauncherVersionCheck).toHaveBeenCalledTimes(1);
    expect(backend.GetGameVersionCheck).toHaveBeenCalledTimes(2);
  });
});

describe('running flag', () => {
  it('takes the first answer, then follows pages and "game:exited"', async () => {
    backend.IsGameRunning.mockResolvedValue(true);
    await mount();
    expect(latest.running).toBe(true);

    emit('game:exited');
    expect(latest.running).toBe(false);
    const before = latest;
    emit('game:exited');
    expect(latest).toBe(before); // already false: nothing changes

    act(() => latest.setRunning(true));
    expect(latest.running).toBe(true);
  });

  it('stays false when the query fails', async () => {
    backend.IsGameRunning.mockImplementation(() => Promise.reject('powershell failed'));
    await mount();
    expect(latest.running).toBe(false);
  });

  it('cancels the subscription on unmount', async () => {
    const view = await mount();
    expect(events.handlers.get('game:exited')?.size).toBe(1);
    view.unmount();
    expect(events.handlers.get('game:exited')?.size).toBe(0);
  });
});

it('useLauncherState outside the provider says so', () => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  expect(() => render(<Probe />)).toThrow(/inside LauncherStateProvider/);
});
