import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { REST_AFTER_MS } from '../../motion/motion';
import { changeLanguage } from '../../i18n/setup';
import { HomePage } from './HomePage';
import { TAGLINE_PERIOD_MS } from './homeLogic';

// The bridge is mocked at its module boundary; every call lands in one log so order can be checked.
const bridge = vi.hoisted(() => {
  const log: string[] = [];
  const recorded =
    (name: string) =>
    (...args: unknown[]) => {
      log.push(args.length ? `${name}(${args.join(',')})` : name);
    };
  return {
    log,
    recorded,
    handlers: new Map<string, Set<(payload: unknown) => void>>(),
    app: {
      GetInstallDir: vi.fn<() => Promise<string>>(),
      SelectInstallFolder: vi.fn<() => Promise<string>>(),
      MoveInstallDir: vi.fn<(path: string) => Promise<null>>(),
      DownloadGame: vi.fn<() => Promise<null>>(),
      IsGameRunning: vi.fn<() => Promise<boolean>>(),
      StopGame: vi.fn<() => Promise<null>>(),
      LaunchGame: vi.fn<() => Promise<null>>(),
      OpenInstallFolder: vi.fn<() => Promise<null>>(),
      GetGameDownloadSize: vi.fn<() => Promise<unknown>>(),
    },
  };
});
vi.mock('../../bridge/app', () => bridge.app);
// Events are caught below the page's payload check, which stays real.
vi.mock('../../bridge/runtime', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  subscribe: (await import('../../bridge/eventStub')).subscribeInto(bridge.handlers),
}));

const launcher = vi.hoisted(() => ({
  state: {} as Record<string, unknown>,
  setRunning: vi.fn(),
  refresh: vi.fn(),
}));
vi.mock('../../bridge/LauncherStateProvider', () => ({ useLauncherState: () => launcher.state }));

vi.mock('../../runner/RunnerGame', () => ({
  RunnerGame: ({ onClose }: { onClose: () => void }) => (
    <div data-testid="runner">
      <button type="button" onClick={onClose}>
        close runner
      </button>
    </div>
  ),
}));

const { app, log } = bridge;
const INSTALL_DIR = 'C:\\Users\\Player\\Quorvalix';
const SIZE = { version: '1.2.0', downloadBytes: 3_456_789, neededBytes: 6_913_578 };

/** Settles after `ms` of (fake) time, or at once for 0, logging the call when it is made. */
function later<T>(ms: number, settle: (resolve: (value: T) => void, reject: (reason: unknown) => void) => void) {
  return new Promise<T>((resolve, reject) => {
    if (ms === 0) settle(resolve, reject);
    else setTimeout(() => settle(resolve, reject), ms);
  });
}
function answer<T>(name: string, value: T, ms = 0) {
  return (...args: unknown[]) => {
    bridge.recorded(name)(...args);
    return later<T>(ms, (resolve) => resolve(value));
  };
}
function failure(name: string, text: string, ms = 0) {
  return (...args: unknown[]) => {
    bridge.recorded(name)(...args);
    return later<never>(ms, (_, reject) => reject(text));
  };
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));
const pass = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

interface Status {
  installed?: boolean;
  online?: boolean;
  updateAvailable?: boolean;
  running?: boolean;
  gameVersion?: string | null;
}

function setStatus(status: Status = {}) {
  launcher.state = {
    installed: false,
    online: true,
    updateAvailable: false,
    running: false,
    gameVersion: null,
    ...status,
    setRunning: launcher.setRunning,
    refresh: launcher.refresh,
  };
}

async function mount(status: Status = {}) {
  setStatus(status);
  const view = render(<HomePage />);
  await flush();
  log.length = 0; // the mount's own folder read is not part of what the tests look at
  return view;
}

const overlay = () => document.querySelector('.home-download-overlay');
const errorLine = () => document.querySelector('.home-download-error');
const dialog = () => screen.getByRole('dialog');

beforeEach(() => {
  vi.useFakeTimers();
  log.length = 0;
  localStorage.clear();
  app.GetInstallDir.mockImplementation(answer('GetInstallDir', INSTALL_DIR));
  app.SelectInstallFolder.mockImplementation(answer('SelectInstallFolder', ''));
  app.MoveInstallDir.mockImplementation(answer('MoveInstallDir', null));
  app.DownloadGame.mockImplementation(answer('DownloadGame', null));
  app.IsGameRunning.mockImplementation(answer('IsGameRunning', false));
  app.StopGame.mockImplementation(answer('StopGame', null));
  app.LaunchGame.mockImplementation(answer('LaunchGame', null));
  app.OpenInstallFolder.mockImplementation(answer('OpenInstallFolder', null));
  // Not logged: the size is read beside the flows the log follows.
  app.GetGameDownloadSize.mockResolvedValue(SIZE);
  launcher.setRunning.mockImplementation(bridge.recorded('setRunning'));
  launcher.refresh.mockImplementation(async () => bridge.recorded('refresh')());
});

afterEach(async () => {
  vi.useRealTimers();
  vi.clearAllMocks();
  await changeLanguage('en');
});

describe('status line and action area', () => {
  it('shows the installed version, or "Not installed" in amber', async () => {
    const view = await mount({ installed: true, gameVersion: '1.4.2' });
    const line = document.querySelector('.hud-game-version-text')!;
    expect(line).toHaveTextContent(/^Game version: 1\.4\.2$/);
    expect(line).not.toHaveClass('is-warn');

    setStatus({ installed: false });
    view.rerender(<HomePage />);
    expect(line).toHaveTextContent(/^Not installed$/);
    expect(line).toHaveClass('is-warn');
  });

  /** What the action area offers, top to bottom and left to right; variants other than default noted. */
  function offered(): string[] {
    const area = document.querySelector('.home-actions')!;
    return [...area.querySelectorAll('.hud-btn, .home-offline-notice')].map((element) => {
      const name = element.getAttribute('aria-label') ?? element.textContent ?? '';
      const variant = /hud-btn--(danger|warn|ghost|select)/.exec(element.className)?.[1];
      if (element.classList.contains('home-offline-notice')) return `notice: ${name}`;
      return variant ? `${name} (${variant})` : name;
    });
  }

  it.each<[string, Status, string | null, string[]]>([
    ['not installed, online', { online: true }, null, ['Download']],
    ['not installed, offline', { online: false }, null, ['notice: Internet connection required']],
    ['not installed, check reports an update', { updateAvailable: true }, null, ['Download']],
    ['installed, idle', { installed: true }, null, ['More actions', 'Launch the game']],
    ['installed, offline', { installed: true, online: false }, null, ['More actions', 'Launch the game']],
    [
      'installed with an update',
      { installed: true, updateAvailable: true },
      null,
      ['Update (warn)', 'More actions', 'Launch the game'],
    ],
    ['running', { installed: true, running: true }, null, ['More actions', 'Stop (danger)']],
    [
      'running with an update',
      { installed: true, running: true, updateAvailable: true },
      null,
      ['Update (warn)', 'More actions', 'Stop (danger)'],
    ],
    ['running, multi-instance on', { installed: true, running: true }, 'true', ['More actions', 'Launch the game']],
    ['running, multi-instance "TRUE"', { installed: true, running: true }, 'TRUE', ['More actions', 'Stop (danger)']],
    ['running, multi-instance "1"', { installed: true, running: true }, '1', ['More actions', 'Stop (danger)']],
    ['running, multi-instance empty', { installed: true, running: true }, '', ['More actions', 'Stop (danger)']],
  ])('%s', async (_, status, multiInstance, expected) => {
    if (multiInstance !== null) localStorage.setItem('quorvalix.multiInstance', multiInstance);
    await mount(status);
    expect(offered()).toEqual(expected);
  });

  it('switches from Download to Launch when the start-up check answers', async () => {
    const view = await mount();
    expect(offered()).toEqual(['Download']);
    setStatus({ installed: true, gameVersion: '1.0.0' });
    view.rerender(<HomePage />);
    expect(offered()).toEqual(['More actions', 'Launch the game']);
    expect(screen.getByText('Game version: 1.0.0')).toBeInTheDocument();
  });

  it('opens the game folder from the more-actions menu', async () => {
    await mount({ installed: true });
    fireEvent.click(screen.getByRole('button', { name: 'More actions' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Open game folder' }));
    await flush();
    expect(log).toEqual(['OpenInstallFolder']);
    expect(errorLine()).toBeNull();
  });
});

describe('launch and stop', () => {
  it('marks the game running once LaunchGame answers', async () => {
    app.LaunchGame.mockImplementation(answer('LaunchGame', null, 50));
    await mount({ installed: true });
    fireEvent.click(screen.getByRole('button', { name: 'Launch the game' }));
    await pass(49);
    expect(log).toEqual(['LaunchGame']);
    await pass(1);
    expect(log).toEqual(['LaunchGame', 'setRunning(true)']);
    expect(errorLine()).toBeNull();
  });

  it('starts one game per click without touching running when several instances are allowed', async () => {
    localStorage.setItem('quorvalix.multiInstance', 'true');
    await mount({ installed: true, running: true });
    const launch = screen.getByRole('button', { name: 'Launch the game' });
    fireEvent.click(launch);
    fireEvent.click(launch);
    fireEvent.click(launch);
    await flush();
    expect(log).toEqual(['LaunchGame', 'LaunchGame', 'LaunchGame']);
  });

  it('does not start a second game from a double click when only one instance is allowed', async () => {
    app.LaunchGame.mockImplementation(answer('LaunchGame', null, 300));
    await mount({ installed: true });
    const launch = screen.getByRole('button', { name: 'Launch the game' });
    fireEvent.click(launch);
    fireEvent.click(launch);
    await pass(300);
    expect(log).toEqual(['LaunchGame', 'setRunning(true)']);
  });

  it('clears running after StopGame answers, even when it fails', async () => {
    app.StopGame.mockImplementation(failure('StopGame', 'powershell not found', 20));
    await mount({ installed: true, running: true });
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    await pass(19);
    expect(log).toEqual(['StopGame']);
    await pass(1);
    expect(log).toEqual(['StopGame', 'setRunning(false)']);
    expect(errorLine()).toBeNull();
  });
});

describe('preparing the compatibility layer', () => {
  const PREPARING = 'Preparing Wine for the first launch… this can take a minute';
  const status = () => screen.queryByRole('status');
  const launch = () => fireEvent.click(screen.getByRole('button', { name: 'Launch the game' }));
  const preparing = () => act(() => bridge.handlers.get('game:preparing')?.forEach((handler) => handler(undefined)));

  it.each([
    ['starts the game', answer('LaunchGame', null, 30_000), null],
    [
      'fails',
      failure('LaunchGame', 'wineboot failed: exit status 1', 30_000),
      'Launch failed: wineboot failed: exit status 1',
    ],
  ])('shows the status from the event until the launch %s', async (_name, launchGame, error) => {
    app.LaunchGame.mockImplementation(launchGame);
    await mount({ installed: true });
    launch();
    await flush();
    expect(status()).toBeNull(); // a launch with its prefix already made says nothing

    await preparing();
    expect(status()).toHaveTextContent(new RegExp(`^${PREPARING}$`));
    await pass(29_999);
    expect(status()).toHaveTextContent(PREPARING);

    await pass(1);
    expect(status()).toBeNull();
    expect(errorLine()?.textContent ?? null).toBe(error);
  });

  it('ignores the event when no launch is under way', async () => {
    await mount({ installed: true });
    await preparing();
    expect(status()).toBeNull();
    launch();
    await flush(); // answered at once
    await preparing();
    expect(status()).toBeNull();
  });

  it('with several instances, stays until the last launch under way has answered', async () => {
    localStorage.setItem('quorvalix.multiInstance', 'true');
    app.LaunchGame.mockImplementationOnce(failure('LaunchGame', 'wine: could not load kernel32.dll', 100));
    app.LaunchGame.mockImplementationOnce(answer('LaunchGame', null, 200));
    await mount({ installed: true });
    launch();
    await pass(50);
    launch();
    await preparing();
    await pass(50); // the first has failed: its text waits behind the status
    expect(status()).toHaveTextContent(PREPARING);
    expect(errorLine()).toBeNull();

    await pass(200);
    expect(status()).toBeNull();
    expect(errorLine()).toHaveTextContent('Launch failed: wine: could not load kernel32.dll');
  });
});

describe('failures shown in the error line', () => {
  const openFolder = () => {
    fireEvent.click(screen.getByRole('button', { name: 'More actions' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Open game folder' }));
  };
  const launch = () => fireEvent.click(screen.getByRole('button', { name: 'Launch the game' }));

  it.each([
    ['one instance', null],
    ['several instances', 'true'],
  ])('a failed launch (%s) leaves the game not running, keeps Launch and shows the text', async (_, multi) => {
    if (multi) localStorage.setItem('quorvalix.multiInstance', multi);
    const text = 'stat /home/player/Quorvalix/Quorvalix.exe: No such file or directory';
    app.LaunchGame.mockImplementation(failure('LaunchGame', text, 50));
    await mount({ installed: true });
    launch();
    await pass(50);
    expect(log).toEqual(['LaunchGame']); // no setRunning(true)
    expect(errorLine()).toHaveTextContent(new RegExp(`^Launch failed: ${text}$`));
    expect(screen.getByRole('button', { name: 'Launch the game' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Stop' })).toBeNull();

    // The next launch takes the line away as it starts.
    app.LaunchGame.mockImplementation(answer('LaunchGame', null, 50));
    launch();
    await flush();
    expect(errorLine()).toBeNull();
  });

  it('a failed folder opening says so; the next launch or install run clears it', async () => {
    app.OpenInstallFolder.mockImplementation(failure('OpenInstallFolder', 'no file manager found'));
    await mount({ installed: true, updateAvailable: true });
    openFolder();
    await flush();
    expect(errorLine()).toHaveTextContent(/^Could not open the folder: no file manager found$/);
    // Above the Update button, like the install error.
    expect(errorLine()).toHaveClass('home-download-error--high');

    fireEvent.click(screen.getByRole('button', { name: 'Update' }));
    await flush();
    expect(errorLine()).toBeNull();
  });

  it('the line shows the newest failure: a failed install run after a failed launch', async () => {
    app.LaunchGame.mockImplementation(failure('LaunchGame', 'launch refused: an install is under way'));
    app.DownloadGame.mockImplementation(failure('DownloadGame', 'download failed: HTTP 503'));
    await mount({ installed: true, updateAvailable: true });
    launch();
    await flush();
    expect(errorLine()).toHaveTextContent('Launch failed: launch refused: an install is under way');
    fireEvent.click(screen.getByRole('button', { name: 'Update' }));
    await flush();
    expect(errorLine()).toBeNull();
    await pass(600);
    expect(errorLine()).toHaveTextContent(/^download failed: HTTP 503$/);
  });

  it('a failed folder picker says so in the install dialog; the next pick clears it', async () => {
    app.SelectInstallFolder.mockImplementation(failure('SelectInstallFolder', 'no folder dialog available'));
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Choose a folder' }));
    await flush();
    expect(within(dialog()).getByRole('alert')).toHaveTextContent(
      /^Could not choose a folder: no folder dialog available$/,
    );
    expect(within(dialog()).getByText(INSTALL_DIR)).toBeInTheDocument();

    app.SelectInstallFolder.mockImplementation(answer('SelectInstallFolder', 'D:\\Games'));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Choose a folder' }));
    await flush();
    expect(within(dialog()).queryByRole('alert')).toBeNull();
    expect(within(dialog()).getByText('D:\\Games')).toBeInTheDocument();
  });
});

describe('install run', () => {
  async function openInstallDialog() {
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    expect(dialog()).toHaveAccessibleName('Install the game');
  }

  it('moves to a folder picked with Browse before downloading', async () => {
    await mount();
    await openInstallDialog();
    expect(within(dialog()).getByText(INSTALL_DIR)).toBeInTheDocument();

    app.SelectInstallFolder.mockImplementation(answer('SelectInstallFolder', 'D:\\Games'));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Choose a folder' }));
    await flush();
    expect(within(dialog()).getByText('D:\\Games')).toBeInTheDocument();

    // After the move the back end reports the new folder.
    app.GetInstallDir.mockImplementationOnce(answer('GetInstallDir', INSTALL_DIR));
    app.GetInstallDir.mockImplementationOnce(answer('GetInstallDir', 'D:\\Games'));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));
    expect(overlay()).not.toBeNull();
    await pass(600);
    expect(log).toEqual([
      'SelectInstallFolder',
      'IsGameRunning',
      'GetInstallDir',
      'MoveInstallDir(D:\\Games)',
      'DownloadGame',
      'GetInstallDir',
      'refresh',
    ]);
    expect(overlay()).toBeNull();
    expect(errorLine()).toBeNull();
  });

  it('downloads into the current folder without a move, and re-reads the folder afterwards', async () => {
    await mount();
    await openInstallDialog();
    // A cancelled picker changes nothing.
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Choose a folder' }));
    await flush();
    app.GetInstallDir.mockImplementationOnce(answer('GetInstallDir', INSTALL_DIR));
    app.GetInstallDir.mockImplementationOnce(answer('GetInstallDir', 'C:\\Moved\\Elsewhere'));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));
    await pass(600);
    expect(log).toEqual([
      'SelectInstallFolder',
      'IsGameRunning',
      'GetInstallDir',
      'DownloadGame',
      'GetInstallDir',
      'refresh',
    ]);

    // The re-read folder is what the dialog proposes next time.
    await openInstallDialog();
    expect(within(dialog()).getByText('C:\\Moved\\Elsewhere')).toBeInTheDocument();
  });

  it('keeps a folder picked before the mount read answers', async () => {
    app.GetInstallDir.mockImplementation(answer('GetInstallDir', INSTALL_DIR, 1000));
    app.SelectInstallFolder.mockImplementation(answer('SelectInstallFolder', 'E:\\Picked'));
    await mount();
    await openInstallDialog();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Choose a folder' }));
    await pass(1000);
    expect(within(dialog()).getByText('E:\\Picked')).toBeInTheDocument();
  });

  it('keeps the chosen folder when the dialog is cancelled and starts nothing', async () => {
    app.SelectInstallFolder.mockImplementation(answer('SelectInstallFolder', 'D:\\Games'));
    await mount();
    await openInstallDialog();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Choose a folder' }));
    await flush();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'ANNULER' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await openInstallDialog();
    expect(within(dialog()).getByText('D:\\Games')).toBeInTheDocument();
    expect(log).toEqual(['SelectInstallFolder']);
    expect(overlay()).toBeNull();
  });

  it.each([
    [
      'fails at the move',
      'MoveInstallDir',
      'target folder is not empty',
      ['IsGameRunning', 'GetInstallDir', 'MoveInstallDir(D:\\Games)'],
    ],
    [
      'fails at the download',
      'DownloadGame',
      'download failed: HTTP 404',
      ['IsGameRunning', 'GetInstallDir', 'MoveInstallDir(D:\\Games)', 'DownloadGame'],
    ],
  ] as const)(
    'a run that %s within 100 ms keeps the overlay 600 ms, then shows the text unchanged',
    async (_, step, text, calls) => {
      app.SelectInstallFolder.mockImplementation(answer('SelectInstallFolder', 'D:\\Games'));
      app[step].mockImplementation(failure(step, text, 100));
      await mount();
      await openInstallDialog();
      fireEvent.click(within(dialog()).getByRole('button', { name: 'Choose a folder' }));
      await flush();
      log.length = 0;
      fireEvent.click(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));

      await pass(599);
      expect(overlay()).not.toBeNull();
      expect(errorLine()).toBeNull();
      await pass(1);
      expect(overlay()).toBeNull();
      expect(errorLine()).toHaveTextContent(new RegExp(`^${text}$`));
      expect(log).toEqual(calls); // no re-read and no refresh after a failure
    },
  );

  it('ends a slow run as soon as it is done and clears the last error when the next run starts', async () => {
    app.DownloadGame.mockImplementation(failure('DownloadGame', 'no zip asset in the latest release'));
    await mount();
    await openInstallDialog();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));
    await pass(600);
    expect(errorLine()).toHaveTextContent('no zip asset in the latest release');

    app.DownloadGame.mockImplementation(answer('DownloadGame', null, 900));
    await openInstallDialog();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));
    await flush();
    expect(errorLine()).toBeNull();
    await pass(899);
    expect(overlay()).not.toBeNull();
    await pass(1);
    expect(overlay()).toBeNull();
  });

  it('labels the overlay from the progress events', async () => {
    app.DownloadGame.mockImplementation(answer('DownloadGame', null, 1000));
    await mount();
    const emit = (payload: unknown) =>
      act(() => bridge.handlers.get('install:download-progress')?.forEach((h) => h(payload)));
    const bar = () => overlay()!.querySelector('.hud-progress')!;

    emit({ stage: 'done', percent: 100 }); // from an earlier run: cleared when this one starts
    await openInstallDialog();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));
    await flush();
    expect(bar()).toHaveTextContent('DOWNLOADING0%');

    emit({ stage: 'downloading', percent: 73 });
    expect(bar()).toHaveTextContent('DOWNLOADING73%');
    emit({ stage: 'extracting', percent: 40 });
    expect(bar()).toHaveTextContent('EXTRACTING40%');
    emit('garbage');
    expect(bar()).toHaveTextContent('EXTRACTING40%');

    await act(() => changeLanguage('fr'));
    expect(bar()).toHaveTextContent('EXTRACTION40%');
  });

  it('holds back keys, window shortcuts included, while the overlay is up', async () => {
    const seen = vi.fn();
    window.addEventListener('keydown', seen);
    try {
      app.DownloadGame.mockImplementation(answer('DownloadGame', null, 1000));
      await mount();
      await openInstallDialog();
      fireEvent.click(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));
      await flush();
      fireEvent.keyDown(document.body, { key: 'F5' });
      fireEvent.keyDown(document.body, { key: 'Tab' });
      expect(seen).not.toHaveBeenCalled();
      await pass(1000);
      fireEvent.keyDown(document.body, { key: 'F5' });
      expect(seen).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener('keydown', seen);
    }
  });
});

describe('update', () => {
  it('updates at once when the game is not running', async () => {
    await mount({ installed: true, updateAvailable: true });
    fireEvent.click(screen.getByRole('button', { name: 'Update' }));
    await flush();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(overlay()).not.toBeNull();
    await pass(600);
    expect(log).toEqual([
      'IsGameRunning',
      'IsGameRunning',
      'GetInstallDir',
      'DownloadGame',
      'GetInstallDir',
      'refresh',
    ]);
  });

  it('asks first when the game runs; cancelling calls nothing more', async () => {
    app.IsGameRunning.mockImplementation(answer('IsGameRunning', true));
    await mount({ installed: true, updateAvailable: true, running: true });
    fireEvent.click(screen.getByRole('button', { name: 'Update' }));
    await flush();
    expect(dialog()).toHaveAccessibleName('Close the game to update?');
    expect(within(dialog()).getByText('// ATTENTION')).toBeInTheDocument();
    expect(within(dialog()).getByRole('button', { name: 'Update' })).toHaveClass('hud-btn--danger');

    fireEvent.click(within(dialog()).getByRole('button', { name: 'Cancel' }));
    await pass(1000);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(log).toEqual(['IsGameRunning']);
    expect(overlay()).toBeNull();
  });

  it('on confirm stops the game, waits 500 ms, then updates in place', async () => {
    app.IsGameRunning.mockImplementation(answer('IsGameRunning', true));
    await mount({ installed: true, updateAvailable: true, running: true });
    fireEvent.click(screen.getByRole('button', { name: 'Update' }));
    await flush();
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Update' }));
    await flush();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(overlay()).not.toBeNull();
    expect(log).toEqual(['IsGameRunning', 'IsGameRunning', 'StopGame', 'setRunning(false)']);

    await pass(499);
    expect(log).toHaveLength(4);
    await pass(1);
    expect(log.slice(4)).toEqual(['GetInstallDir', 'DownloadGame', 'GetInstallDir', 'refresh']);
    await pass(100); // 600 ms since the start: the overlay goes
    expect(overlay()).toBeNull();
  });

  it('starts one run from a double click', async () => {
    app.IsGameRunning.mockImplementation(answer('IsGameRunning', false, 200));
    await mount({ installed: true, updateAvailable: true });
    const update = screen.getByRole('button', { name: 'Update' });
    fireEvent.click(update);
    fireEvent.click(update);
    await pass(1000);
    expect(log.filter((entry) => entry === 'DownloadGame')).toEqual(['DownloadGame']);
  });
});

describe('the size up front', () => {
  const sizeLine = () => document.querySelector('.home-install-size');
  const openInstallDialog = (label = 'Download') => fireEvent.click(screen.getByRole('button', { name: label }));

  it.each<['en' | 'fr' | 'it', string, string]>([
    ['en', 'Download', 'Download: 3.5 MB. Disk space needed: about 6.9 MB.'],
    ['fr', 'Télécharger', 'Téléchargement : 3,5 Mo. Espace disque nécessaire : environ 6,9 Mo.'],
    ['it', 'Scarica', 'Download: 3,5 MB. Spazio su disco necessario: circa 6,9 MB.'],
  ])(
    'the install dialog says what is downloaded and about what space it needs (%s)',
    async (language, button, text) => {
      await act(() => changeLanguage(language));
      await mount();
      openInstallDialog(button);
      // The unit follows its number with a no-break space, which the matcher reads as a space.
      expect(within(dialog()).getByText(text)).toBeInTheDocument();
    },
  );

  it("the Update button's tooltip names the version, the download and the space", async () => {
    await mount({ installed: true, updateAvailable: true, gameVersion: '1.1.0' });
    const tooltip = screen.getByRole('tooltip');
    expect(tooltip).toHaveTextContent('Version 1.2.0: 3.5 MB to download, about 6.9 MB of disk space needed');
    expect(screen.getByRole('button', { name: 'Update' })).toHaveAttribute('aria-describedby', tooltip.id);
  });

  it.each([
    [
      'the feed gives no size',
      () => app.GetGameDownloadSize.mockResolvedValue({ version: '1.2.0', downloadBytes: -1, neededBytes: -1 }),
    ],
    [
      'the answer is no size record',
      () => app.GetGameDownloadSize.mockResolvedValue({ version: '1.2.0', downloadBytes: '3 MB' }),
    ],
    ['the call fails', () => app.GetGameDownloadSize.mockRejectedValue('github api returned 500: oops')],
  ])('shows no size and no tooltip when %s', async (_name, arrange) => {
    arrange();
    const view = await mount();
    openInstallDialog();
    expect(sizeLine()).toBeNull();
    setStatus({ installed: true, updateAvailable: true, gameVersion: '1.1.0' });
    view.rerender(<HomePage />);
    await flush();
    expect(screen.queryByRole('tooltip')).toBeNull();
    expect(screen.getByRole('button', { name: 'Update' })).not.toHaveAttribute('aria-describedby');
  });

  it('is asked only while a download is offered, and again when the offer changes', async () => {
    const view = await mount({ installed: true, gameVersion: '1.1.0' });
    expect(app.GetGameDownloadSize).not.toHaveBeenCalled();
    setStatus({ installed: true, updateAvailable: true, gameVersion: '1.1.0' });
    view.rerender(<HomePage />);
    await flush();
    expect(app.GetGameDownloadSize).toHaveBeenCalledTimes(1);
    app.GetGameDownloadSize.mockResolvedValue({
      ...SIZE,
      version: '1.3.0',
      downloadBytes: 4_000_000_000,
      neededBytes: 8_000_000_000,
    });
    setStatus({ installed: true, updateAvailable: true, gameVersion: '1.2.0' });
    view.rerender(<HomePage />);
    await flush();
    expect(app.GetGameDownloadSize).toHaveBeenCalledTimes(2);
    expect(screen.getByRole('tooltip')).toHaveTextContent(
      'Version 1.3.0: 4.0 GB to download, about 8.0 GB of disk space needed',
    );
  });
});

describe('runner gesture', () => {
  const logo = () => document.querySelector('.home-logo-wrap')!;
  const runner = () => screen.queryByTestId('runner');

  function clicks(count: number, pause: number) {
    for (let i = 0; i < count; i += 1) {
      if (i > 0) act(() => vi.advanceTimersByTime(pause));
      fireEvent.click(logo());
    }
  }

  it('opens after seven clicks with pauses of 600 ms, portalled above the page', async () => {
    const view = await mount();
    clicks(6, 600);
    expect(runner()).toBeNull();
    act(() => vi.advanceTimersByTime(600));
    fireEvent.click(logo());
    expect(runner()).not.toBeNull();
    expect(view.container.contains(runner())).toBe(false);

    fireEvent.click(screen.getByRole('button', { name: 'close runner' }));
    expect(runner()).toBeNull();
    // The series starts again from nothing after opening.
    fireEvent.click(logo());
    expect(runner()).toBeNull();
  });

  it('starts a new series after a pause of 601 ms', async () => {
    await mount();
    clicks(6, 600);
    act(() => vi.advanceTimersByTime(601));
    clicks(6, 100); // the first of these counts as 1
    expect(runner()).toBeNull();
    act(() => vi.advanceTimersByTime(100));
    fireEvent.click(logo());
    expect(runner()).not.toBeNull();
  });
});

describe('tagline and lifecycle', () => {
  it('rotates every 5 s, wraps, and keeps its place across a language change', async () => {
    await mount();
    const line = () => document.querySelector('.rotating-tagline')!.textContent;
    const first = line();
    expect(first).toBe('Explore hostile and mysterious planets!');
    const element = document.querySelector('.rotating-tagline__line');
    await pass(4999);
    expect(line()).toBe(first);
    await pass(1);
    expect(line()).toBe('Do everything in your power to earn your freedom.');
    expect(document.querySelector('.rotating-tagline__line')).not.toBe(element); // drawn anew, fade restarts

    await act(() => changeLanguage('fr'));
    expect(line()).toBe('Faites tout ce qui est en votre pouvoir pour gagner votre liberté.');
    await pass(15000);
    expect(line()).toBe('Explorez des planètes hostiles et mystérieuses !');
  });

  it('holds its line while the page is at rest, and takes up again a whole period after the first input', async () => {
    await mount();
    const line = () => document.querySelector('.rotating-tagline')!.textContent;
    await pass(REST_AFTER_MS - 2500);
    expect(document.documentElement.dataset.motion).toBe('moving');
    await pass(2500);
    expect(document.documentElement.dataset.motion).toBe('still');
    const resting = line();
    await pass(4 * TAGLINE_PERIOD_MS + 1000);
    expect(line()).toBe(resting);

    fireEvent.pointerMove(window);
    await flush();
    expect(document.documentElement.dataset.motion).toBe('moving');
    await pass(TAGLINE_PERIOD_MS - 1);
    expect(line()).toBe(resting);
    await pass(1);
    expect(line()).not.toBe(resting);
  });

  it('drops its subscription and timers when left', async () => {
    app.DownloadGame.mockImplementation(answer('DownloadGame', null, 5000));
    const view = await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));
    await flush();
    expect(bridge.handlers.get('install:download-progress')?.size).toBe(1);
    view.unmount();
    expect(bridge.handlers.get('install:download-progress')?.size).toBe(0);
    expect(vi.getTimerCount()).toBe(1); // only the back end's pending answer is left
  });
});

describe('keyboard', () => {
  // Enter or Space on a button is a click with no count: the button keeps the focus.
  const press = (button: HTMLElement) => fireEvent.click(button, { detail: 0 });

  it('the install keeps the focus in its dialog, then its overlay, and gives it back to the button, now Launch', async () => {
    const view = await mount();
    const main = screen.getByRole('button', { name: 'Download' });
    main.focus();
    press(main);
    expect(dialog()).toContainElement(document.activeElement as HTMLElement);
    press(within(dialog()).getByRole('button', { name: 'CONFIRMER' }));
    await flush();
    expect(overlay()).toContainElement(document.activeElement as HTMLElement);
    expect(main.closest('[inert]')).not.toBeNull();

    setStatus({ installed: true }); // what the run's refresh reads
    view.rerender(<HomePage />);
    await pass(600);
    expect(overlay()).toBeNull();
    expect(main.closest('[inert]')).toBeNull();
    expect(main).toHaveAccessibleName('Launch the game');
    expect(document.activeElement).toBe(main);

    // Launch turns into Stop under the focus as well.
    press(main);
    await flush();
    setStatus({ installed: true, running: true });
    view.rerender(<HomePage />);
    expect(main).toHaveAccessibleName('Stop');
    expect(document.activeElement).toBe(main);
  });

  it('after an update, whose button is gone, the focus goes to Launch', async () => {
    const view = await mount({ installed: true, updateAvailable: true });
    const update = screen.getByRole('button', { name: 'Update' });
    update.focus();
    press(update);
    await flush();
    expect(overlay()).toContainElement(document.activeElement as HTMLElement);
    setStatus({ installed: true });
    view.rerender(<HomePage />);
    await pass(600);
    expect(update).not.toBeInTheDocument();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Launch the game' }));
  });
});
