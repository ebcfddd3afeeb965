import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import * as app from './app';
import { OPERATIONS as CONTRACT_OPERATIONS } from './contract.generated';
import * as shell from './shell';

// Here the boundary is the bridge global itself: what each wrapper sends, and that it adds nothing.
const call = vi.fn();
const on = vi.fn();

beforeEach(() => {
  vi.spyOn(window.quorvalix, 'call').mockImplementation(call);
  vi.spyOn(window.quorvalix, 'on').mockImplementation(on);
  call.mockResolvedValue(null);
});
afterEach(() => {
  vi.restoreAllMocks();
  call.mockReset();
  on.mockReset();
});

// The bound operations as the back end's generated contract declares them.
const OPERATIONS = Object.keys(CONTRACT_OPERATIONS);

it('has exactly one wrapper per bound operation, each calling it by name on App', async () => {
  const wrappers = app as unknown as Record<string, (...args: unknown[]) => Promise<unknown>>;
  expect(
    Object.keys(app)
      .filter((key) => typeof wrappers[key] === 'function')
      .sort(),
  ).toEqual([...OPERATIONS].sort());
  for (const name of OPERATIONS) {
    call.mockClear();
    // The null answer is of another type for most: only the call sent matters here.
    await wrappers[name]().catch(() => {});
    expect(call).toHaveBeenCalledTimes(1);
    expect(call.mock.calls[0].slice(0, 2)).toEqual(['App', name]);
  }
});

it.each([
  [() => app.MoveInstallDir('D:\\Games\\Q'), ['D:\\Games\\Q']],
  [() => app.DownloadGameVersion('v1.2.0'), ['v1.2.0']],
  [() => app.SetGameOpt('volume', '80'), ['volume', '80']],
  [() => app.SetGpuPreference(false), [false]],
  [() => app.SetCompatibilityLayer('/opt/wine-9/bin/wine'), ['/opt/wine-9/bin/wine']],
  [() => app.SelectCompatibilityLayerFolder('Choose a compatibility layer'), ['Choose a compatibility layer']],
  [() => app.SetDownloadSpeedLimit(1_500_000), [1_500_000]],
])('passes arguments by position (%#)', async (invoke, args) => {
  await (invoke() as Promise<unknown>).catch(() => {});
  expect(call).toHaveBeenCalledWith('App', expect.any(String), args);
});

it('passes the rejection text through untouched, without retrying', async () => {
  call.mockRejectedValue('fetch update signature: connection reset');
  await expect(app.UpdateLauncher()).rejects.toBe('fetch update signature: connection reset');
  expect(call).toHaveBeenCalledTimes(1);
});

it('resolves with the answer as its contract declares it, and refuses one of another type', async () => {
  call.mockResolvedValue({ checked: 3, missing: [], changed: ['data/a.pak'], hasManifest: true, extra: 1 });
  await expect(app.VerifyGameFiles()).resolves.toEqual({
    checked: 3,
    missing: [],
    changed: ['data/a.pak'],
    hasManifest: true,
  });
  // A back end whose record lost a member: a clear failure, not a record the page draws as empty.
  call.mockResolvedValue({ checked: 3, missing: [], changed: [] });
  await expect(app.VerifyGameFiles()).rejects.toBe(
    'the answer to App.VerifyGameFiles does not match the type GameFilesReport',
  );
  call.mockResolvedValue('C:\\Games');
  await expect(app.GetGPUs()).rejects.toMatch(/does not match the type string\[\]/);
  expect(call).toHaveBeenCalledTimes(3);
});

it.each([
  ['WindowMinimise', () => shell.minimiseWindow(), []],
  ['BrowserOpenURL', () => shell.openInBrowser('https://discord.gg/x'), ['https://discord.gg/x']],
  ['Environment', () => shell.getEnvironment(), []],
  ['Quit', () => shell.quitApp(), []],
])('a shell wrapper calls runtime.%s', async (name, invoke, args) => {
  await (invoke() as Promise<unknown>).catch(() => {});
  expect(call).toHaveBeenCalledWith('runtime', name, args);
});

it('subscribeEvent hands over payloads of the declared type only, and hands back its cancel', () => {
  const cancel = vi.fn();
  on.mockReturnValue(cancel);
  const handler = vi.fn();
  expect(shell.subscribeEvent('install:download-progress', handler)).toBe(cancel);
  expect(on).toHaveBeenCalledWith('install:download-progress', expect.any(Function));
  const deliver = on.mock.calls[0][1] as (...data: unknown[]) => void;
  deliver({ stage: 'extracting', percent: 40, file: 'x' });
  deliver({ stage: 'extracting', percent: '40' });
  deliver();
  expect(handler.mock.calls).toEqual([[{ stage: 'extracting', percent: 40 }]]);

  const exited = vi.fn();
  shell.subscribeEvent('game:exited', exited);
  (on.mock.calls[1][1] as (...data: unknown[]) => void)();
  expect(exited).toHaveBeenCalledWith(null);
});
