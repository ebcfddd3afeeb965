import { act, fireEvent, render, screen, within } from '@testing-library/react';
import i18next from 'i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../../i18n/setup';
import { teamMembers } from '../credits/roster';
import { SettingsPage } from './SettingsPage';

const app = vi.hoisted(() => ({
  GetGPUs: vi.fn(),
  GetGpuPreference: vi.fn(),
  SetGpuPreference: vi.fn(),
  GetInstallDir: vi.fn(),
  GetGameOpts: vi.fn(),
  SetGameOpt: vi.fn(),
  ResetGameOptsDefaults: vi.fn(),
  SelectInstallFolder: vi.fn(),
  MoveInstallDir: vi.fn(),
  IsGameRunning: vi.fn(),
  StopGame: vi.fn(),
  UninstallGame: vi.fn(),
  VerifyGameFiles: vi.fn(),
  RepairGameFiles: vi.fn(),
  GetCompatibilityLayers: vi.fn(),
  SetCompatibilityLayer: vi.fn(),
  SelectCompatibilityLayerFolder: vi.fn(),
  GetDownloadSpeedLimit: vi.fn(),
  SetDownloadSpeedLimit: vi.fn(),
}));
vi.mock('../../bridge/app', () => app);

const shell = vi.hoisted(() => ({
  getEnvironment: vi.fn(),
  subscribeEvent: vi.fn(),
  openInBrowser: vi.fn(),
}));
vi.mock('../../bridge/shell', () => shell);

// The shared state as the page sees it; tests change it and draw the page again.
const launcher = vi.hoisted(() => ({
  state: {} as {
    installed: boolean;
    running: boolean;
    setRunning: (running: boolean) => void;
    refresh: () => Promise<void>;
    launcherVersion: string | null;
    launcherLatestVersion: string | null;
  },
}));
vi.mock('../../bridge/LauncherStateProvider', () => ({ useLauncherState: () => launcher.state }));

function deferred<T = null>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

// What the back end answers on Windows, and on a Linux system with three layers found.
const NO_LAYER_NEEDED = { needed: false, choice: '', automatic: '', detected: [], problem: '' };
const PROTON = '/home/player/.steam/steam/steamapps/common/Proton 9.0';
const LINUX_LAYERS = {
  needed: true,
  choice: '',
  automatic: '/usr/bin/wine',
  detected: [
    { kind: 'wine', path: '/usr/bin/wine', name: 'Wine 9.0' },
    { kind: 'proton', path: PROTON, name: 'Proton 9.0' },
    { kind: 'umu', path: '/usr/bin/umu-run', name: 'umu-run' },
  ],
  problem: '',
};

const DEFAULT_OPTS = { auto_save: 'false', lang: 'fr', master_volume: '50', scale: '2' };
let progressHandler: ((payload: unknown) => void) | null;
let verifyHandler: ((payload: unknown) => void) | null;
let unsubscribe: ReturnType<typeof vi.fn>;

beforeEach(() => {
  localStorage.clear();
  progressHandler = null;
  verifyHandler = null;
  unsubscribe = vi.fn();
  launcher.state = {
    installed: true,
    running: false,
    setRunning: vi.fn(),
    refresh: vi.fn(() => Promise.resolve()),
    launcherVersion: '1.0.4',
    launcherLatestVersion: '1.0.5',
  };
  app.GetGPUs.mockResolvedValue(['NVIDIA GeForce RTX 3060', 'Intel(R) UHD Graphics 620']);
  app.GetGpuPreference.mockResolvedValue(false);
  app.SetGpuPreference.mockResolvedValue(null);
  app.GetInstallDir.mockResolvedValue('C:\\Games\\Quorvalix');
  app.GetGameOpts.mockResolvedValue({ ...DEFAULT_OPTS });
  app.SetGameOpt.mockResolvedValue(null);
  app.ResetGameOptsDefaults.mockResolvedValue({ ...DEFAULT_OPTS });
  app.SelectInstallFolder.mockResolvedValue('');
  app.MoveInstallDir.mockResolvedValue(null);
  app.IsGameRunning.mockResolvedValue(false);
  app.StopGame.mockResolvedValue(null);
  app.UninstallGame.mockResolvedValue(null);
  app.GetCompatibilityLayers.mockResolvedValue(NO_LAYER_NEEDED);
  app.SelectCompatibilityLayerFolder.mockResolvedValue('');
  app.GetDownloadSpeedLimit.mockResolvedValue(0);
  app.SetDownloadSpeedLimit.mockResolvedValue(null);
  shell.getEnvironment.mockResolvedValue({ platform: 'windows' });
  shell.subscribeEvent.mockImplementation((name: string, handler: (payload: unknown) => void) => {
    if (name === 'install:verify-progress') {
      verifyHandler = handler;
      return vi.fn();
    }
    if (name === 'install:migration-progress') progressHandler = handler;
    return unsubscribe;
  });
});

afterEach(async () => {
  vi.useRealTimers();
  vi.clearAllMocks();
  await act(() => changeLanguage('en'));
});

const flush = () => act(async () => {});

async function mount(tab?: 'Game' | 'About') {
  const view = render(<SettingsPage />);
  await flush();
  if (tab) fireEvent.click(screen.getByRole('tab', { name: tab }));
  return view;
}

const slider = () => screen.getByRole('slider', { name: 'Volume' });
const resolution = () => screen.getByRole('button', { name: /^Resolution / });
const autoSave = () => screen.getByRole('switch', { name: 'Auto-save' });
const uninstallButton = () => screen.getByRole('button', { name: 'Uninstall' });
const gameReset = () => screen.getByRole('button', { name: 'Reset' });
const browse = () => screen.getByRole('button', { name: 'Choose a folder' });
const pendingBox = () => document.querySelector('.settings-install-pending');
/** Every failure line in the error style, with the label of the field that shows it. */
const fieldErrors = () =>
  [...document.querySelectorAll('.settings-field__description--error')].map(
    (line) =>
      `${line.closest('.settings-field')?.querySelector('.settings-field__label')?.textContent}: ${line.textContent}`,
  );
const overlay = () => document.querySelector('.settings-migration-overlay');

describe('tabs', () => {
  it('opens on General and keeps the tab choice only for the visit', async () => {
    const view = await mount('About');
    expect(screen.getByRole('tab', { name: 'About' })).toHaveAttribute('aria-selected', 'true');
    view.unmount();
    await mount();
    expect(screen.getByRole('tab', { name: 'General' })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getAllByRole('tab').map((tab) => tab.textContent)).toEqual(['General', 'Game', 'About']);
  });
});

describe('general tab', () => {
  it.each([
    ['true', true],
    ['TRUE', false],
    ['1', false],
    ['', false],
    [null, false],
  ])('stored %j reads as %s for both switches', async (stored, on) => {
    if (stored !== null) {
      localStorage.setItem('quorvalix.autoUpdate', stored);
      localStorage.setItem('quorvalix.multiInstance', stored);
    }
    await mount();
    expect(screen.getByRole('switch', { name: 'Automatic updates' })).toHaveProperty('checked', on);
    expect(screen.getByRole('switch', { name: 'Allow multiple instances' })).toHaveProperty('checked', on);
  });

  it('writes each switch change to storage at once', async () => {
    await mount();
    const multi = screen.getByRole('switch', { name: 'Allow multiple instances' });
    fireEvent.click(multi);
    expect(localStorage.getItem('quorvalix.multiInstance')).toBe('true');
    fireEvent.click(multi);
    expect(localStorage.getItem('quorvalix.multiInstance')).toBe('false');
    fireEvent.click(screen.getByRole('switch', { name: 'Automatic updates' }));
    expect(localStorage.getItem('quorvalix.autoUpdate')).toBe('true');
  });

  it('shows the first graphics card and forwards the force switch', async () => {
    await mount();
    expect(document.querySelector('.settings-field__value')).toHaveTextContent('NVIDIA GeForce RTX 3060');
    const force = screen.getByRole('switch', { name: 'Force the game to use it' });
    expect(force).toBeEnabled();
    fireEvent.click(force);
    await flush();
    expect(app.SetGpuPreference).toHaveBeenCalledWith(true);
    expect(force).toBeChecked();
    expect(fieldErrors()).toEqual([]);
  });

  it.each([
    ['an empty list', () => app.GetGPUs.mockResolvedValue([])],
    ['a failed query', () => app.GetGPUs.mockRejectedValue('powershell not found')],
  ])('%s shows "None detected" and a disabled switch', async (_name, arrange) => {
    arrange();
    await mount();
    expect(document.querySelector('.settings-field__value')).toHaveTextContent('None detected');
    expect(screen.getByRole('switch', { name: 'Force the game to use it' })).toBeDisabled();
  });

  it('shows "…" and keeps the switch disabled until the list arrives', async () => {
    const gpus = deferred<string[]>();
    app.GetGPUs.mockReturnValue(gpus.promise);
    await mount();
    expect(document.querySelector('.settings-field__value')).toHaveTextContent('…');
    expect(screen.getByRole('switch', { name: 'Force the game to use it' })).toBeDisabled();
    await act(async () => gpus.resolve(['AMD Radeon RX 6700 XT']));
    expect(document.querySelector('.settings-field__value')).toHaveTextContent('AMD Radeon RX 6700 XT');
  });

  it('reset switches to French, writes "false" under both keys and clears the graphics preference', async () => {
    localStorage.setItem('quorvalix.autoUpdate', 'true');
    localStorage.setItem('quorvalix.multiInstance', 'true');
    app.GetGpuPreference.mockResolvedValue(true);
    await mount();
    expect(screen.getByRole('switch', { name: 'Force the game to use it' })).toBeChecked();

    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    await flush();

    expect(i18next.language).toBe('fr');
    expect(localStorage.getItem('quorvalix.autoUpdate')).toBe('false');
    expect(localStorage.getItem('quorvalix.multiInstance')).toBe('false');
    expect(app.SetGpuPreference).toHaveBeenCalledWith(false);
    // The page itself is redrawn in French, with every switch off (the speed limit's was off already).
    expect(screen.getByRole('tab', { name: 'Général' })).toBeInTheDocument();
    expect(screen.getAllByRole('switch').map((box) => (box as HTMLInputElement).checked)).toEqual([
      false,
      false,
      false,
      false,
    ]);
    expect(screen.getByRole('button', { name: 'Langue Français' })).toHaveTextContent('Français');
  });

  it('changes the interface language from the list', async () => {
    await mount();
    expect(screen.getByRole('button', { name: 'Language English' })).toHaveTextContent('English');
    fireEvent.click(screen.getByRole('option', { name: 'Italiano' }));
    await flush();
    expect(i18next.language).toBe('it');
    expect(screen.getByRole('tab', { name: 'Gioco' })).toBeInTheDocument();
  });
});

describe('general tab: motion', () => {
  const motionRow = () => screen.getByRole('button', { name: /^Motion / });
  const level = () => document.documentElement.dataset.motionLevel;

  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [null, 'Full', 'full'],
    ['reduced', 'Reduced', 'reduced'],
    ['off', 'Off', 'off'],
    ['fast', 'Full', 'full'],
    ['OFF', 'Full', 'full'],
  ])('stored %j shows %s and moves the page at that level', async (stored, shown, applied) => {
    if (stored !== null) localStorage.setItem('quorvalix.motion', stored);
    await mount();
    expect(motionRow()).toHaveTextContent(shown);
    expect(level()).toBe(applied);
  });

  it('stores and applies each choice at once, and shows it again after a remount', async () => {
    const view = await mount();
    const choices = within(screen.getByRole('listbox', { name: 'Motion' }));
    expect(choices.getAllByRole('option').map((option) => option.textContent)).toEqual(['Full', 'Reduced', 'Off']);
    fireEvent.click(choices.getByRole('option', { name: 'Off' }));
    expect(localStorage.getItem('quorvalix.motion')).toBe('off');
    expect(level()).toBe('off');
    fireEvent.click(choices.getByRole('option', { name: 'Reduced' }));
    expect(localStorage.getItem('quorvalix.motion')).toBe('reduced');
    expect(level()).toBe('reduced');

    view.unmount();
    expect(level()).toBeUndefined(); // nothing on the page owns motion any more
    await mount();
    expect(motionRow()).toHaveTextContent('Reduced');
    expect(level()).toBe('reduced');
  });

  it("keeps the player's choice on show while the system's preference is the stricter", async () => {
    vi.stubGlobal('matchMedia', (query: string) => ({
      media: query,
      matches: query === '(prefers-reduced-motion: reduce)',
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
    await mount();
    expect(motionRow()).toHaveTextContent('Full');
    expect(level()).toBe('reduced');
    fireEvent.click(screen.getByRole('option', { name: 'Off' }));
    expect(level()).toBe('off');
  });
});

describe('general tab: compatibility layer', () => {
  const trigger = () => screen.getByRole('button', { name: /^Compatibility layer / });
  const choices = () =>
    within(screen.getByRole('listbox', { name: 'Compatibility layer' }))
      .getAllByRole('option')
      .map((option) => option.textContent);
  const pick = (name: string) =>
    fireEvent.click(within(screen.getByRole('listbox', { name: 'Compatibility layer' })).getByRole('option', { name }));
  /** The back end's answer once `choice` is stored. */
  const stored = (choice: string) => ({ ...LINUX_LAYERS, choice });

  it.each([
    ['the game runs natively', () => app.GetCompatibilityLayers.mockResolvedValue(NO_LAYER_NEEDED)],
    ['the read fails', () => app.GetCompatibilityLayers.mockRejectedValue('settings locked')],
    [
      // The wrapper refuses an answer that does not match its contract type.
      'the answer is not a layer list',
      () =>
        app.GetCompatibilityLayers.mockRejectedValue(
          'the answer to App.GetCompatibilityLayers does not match the type CompatibilityLayers',
        ),
    ],
  ])('has no row when %s, and says nothing', async (_name, arrange) => {
    arrange();
    await mount();
    expect(screen.queryByText('Compatibility layer')).toBeNull();
    expect(fieldErrors()).toEqual([]);
  });

  it('reads the layers once for the visit, not on every return to the tab', async () => {
    app.GetCompatibilityLayers.mockResolvedValue(LINUX_LAYERS);
    await mount('Game');
    fireEvent.click(screen.getByRole('tab', { name: 'General' }));
    await flush();
    expect(trigger()).toBeInTheDocument();
    expect(app.GetCompatibilityLayers).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      'Automatic with the Wine it uses, then every detected layer',
      LINUX_LAYERS,
      'Automatic (/usr/bin/wine)',
      [
        'Automatic (/usr/bin/wine)',
        'Wine 9.0 — /usr/bin/wine',
        `Proton 9.0 — ${PROTON}`,
        'umu-run — /usr/bin/umu-run',
        'Choose…',
      ],
    ],
    [
      'the layers it can choose, leaving out one without a path',
      {
        ...LINUX_LAYERS,
        detected: [...LINUX_LAYERS.detected.slice(0, 1), { kind: 'proton', path: '', name: 'Proton' }],
      },
      'Automatic (/usr/bin/wine)',
      ['Automatic (/usr/bin/wine)', 'Wine 9.0 — /usr/bin/wine', 'Choose…'],
    ],
    [
      'no Wine found, and a chosen folder that was not detected',
      { ...NO_LAYER_NEEDED, needed: true, choice: '/opt/GE-Proton9-20' },
      '/opt/GE-Proton9-20',
      ['Automatic (Wine not found)', '/opt/GE-Proton9-20', 'Choose…'],
    ],
  ])('lists %s', async (_name, answer, shown, listed) => {
    app.GetCompatibilityLayers.mockResolvedValue(answer);
    await mount();
    expect(trigger()).toHaveTextContent(shown);
    expect(choices()).toEqual(listed);
  });

  it.each([
    ['a detected layer sends its path', '', `Proton 9.0 — ${PROTON}`, PROTON, `Proton 9.0 — ${PROTON}`],
    ['Automatic sends "auto"', PROTON, 'Automatic (/usr/bin/wine)', 'auto', 'Automatic (/usr/bin/wine)'],
  ])(
    '%s, shows it while the answer is awaited and keeps it once stored',
    async (_name, before, option, sent, shown) => {
      app.GetCompatibilityLayers.mockResolvedValue(stored(before));
      const answer = deferred<typeof LINUX_LAYERS>();
      app.SetCompatibilityLayer.mockReturnValue(answer.promise);
      await mount();
      pick(option);
      await flush();
      expect(app.SetCompatibilityLayer).toHaveBeenCalledWith(sent);
      expect(trigger()).toHaveTextContent(shown);
      expect(trigger()).toBeDisabled(); // one change at a time

      await act(async () => answer.resolve(stored(sent === 'auto' ? '' : sent)));
      expect(trigger()).toHaveTextContent(shown);
      expect(trigger()).toBeEnabled();
      expect(fieldErrors()).toEqual([]);
    },
  );

  it('Choose… opens the folder dialog under its title, then sets the folder picked', async () => {
    app.GetCompatibilityLayers.mockResolvedValue(LINUX_LAYERS);
    app.SelectCompatibilityLayerFolder.mockResolvedValue('/opt/GE-Proton9-20');
    app.SetCompatibilityLayer.mockResolvedValue(stored('/opt/GE-Proton9-20'));
    await mount();
    pick('Choose…');
    await flush();
    expect(app.SelectCompatibilityLayerFolder).toHaveBeenCalledWith('Choose the folder of a Proton or Wine build');
    expect(app.SetCompatibilityLayer).toHaveBeenCalledWith('/opt/GE-Proton9-20');
    expect(trigger()).toHaveTextContent('/opt/GE-Proton9-20');
    expect(choices()).toContain('/opt/GE-Proton9-20');
  });

  it.each([
    ['a cancelled dialog changes nothing', () => app.SelectCompatibilityLayerFolder.mockResolvedValue(''), []],
    [
      'a failed dialog says so',
      () => app.SelectCompatibilityLayerFolder.mockRejectedValue('no portal for file choosers'),
      ['Compatibility layer: Could not choose a folder: no portal for file choosers'],
    ],
  ])('%s and keeps the stored choice', async (_name, arrange, errors) => {
    app.GetCompatibilityLayers.mockResolvedValue(stored(PROTON));
    arrange();
    await mount();
    pick('Choose…');
    await flush();
    expect(app.SetCompatibilityLayer).not.toHaveBeenCalled();
    expect(trigger()).toHaveTextContent(`Proton 9.0 — ${PROTON}`);
    expect(fieldErrors()).toEqual(errors);
  });

  const REFUSED = '/home/player/Downloads is not a Wine executable, a Proton folder, a Wine build or umu-run';
  it.each([
    ['a detected layer', () => pick('umu-run — /usr/bin/umu-run')],
    [
      'a folder from the dialog',
      () => {
        app.SelectCompatibilityLayerFolder.mockResolvedValue('/home/player/Downloads');
        pick('Choose…');
      },
    ],
  ])(
    '%s refused: the row says why and goes back to the stored choice, until the next change',
    async (_name, change) => {
      app.GetCompatibilityLayers.mockResolvedValue(stored(PROTON));
      app.SetCompatibilityLayer.mockRejectedValueOnce(REFUSED);
      await mount();
      change();
      await flush();
      expect(fieldErrors()).toEqual([`Compatibility layer: Not saved: ${REFUSED}`]);
      expect(trigger()).toHaveTextContent(`Proton 9.0 — ${PROTON}`);
      expect(choices()).not.toContain('/home/player/Downloads');

      app.SetCompatibilityLayer.mockResolvedValue(stored('/usr/bin/wine'));
      pick('Wine 9.0 — /usr/bin/wine');
      await flush();
      expect(fieldErrors()).toEqual([]);
      expect(trigger()).toHaveTextContent('Wine 9.0 — /usr/bin/wine');
    },
  );

  it("shows why the stored settings could not be read as the row's error", async () => {
    const problem = '/home/player/.local/share/QuorvalixLauncher/settings.json is damaged: the defaults are used';
    app.GetCompatibilityLayers.mockResolvedValue({ ...LINUX_LAYERS, problem });
    await mount();
    expect(fieldErrors()).toEqual([`Compatibility layer: ${problem}`]);
    expect(trigger()).toHaveTextContent('Automatic (/usr/bin/wine)');
  });
});

describe('general tab: download speed limit', () => {
  const limitSwitch = () => screen.getByRole('switch', { name: 'Limit the download speed' });
  const field = () => screen.getByRole('spinbutton', { name: 'Download speed limit in MB/s' });
  const type = (text: string) => fireEvent.change(field(), { target: { value: text } });

  it('off: the switch is off and the field waits; switching on stores 10 MB/s', async () => {
    await mount();
    expect(limitSwitch()).not.toBeChecked();
    expect(field()).toBeDisabled();
    expect(field()).toHaveValue(10);
    fireEvent.click(limitSwitch());
    await flush();
    expect(app.SetDownloadSpeedLimit).toHaveBeenCalledWith(10_000_000);
    expect(limitSwitch()).toBeChecked();
    expect(field()).toBeEnabled();
  });

  it('a stored limit shows in MB/s; a new value is stored when the field is left or on Enter; off stores 0', async () => {
    app.GetDownloadSpeedLimit.mockResolvedValue(2_500_000);
    await mount();
    expect(limitSwitch()).toBeChecked();
    expect(field()).toHaveValue(2.5);
    expect(screen.getByText('MB/s')).toBeInTheDocument();
    type('1.5');
    fireEvent.blur(field());
    await flush();
    expect(app.SetDownloadSpeedLimit).toHaveBeenLastCalledWith(1_500_000);
    type('0.75');
    fireEvent.keyDown(field(), { key: 'Enter' });
    await flush();
    expect(app.SetDownloadSpeedLimit).toHaveBeenLastCalledWith(750_000);
    fireEvent.blur(field()); // unchanged: nothing more is sent
    await flush();
    expect(app.SetDownloadSpeedLimit).toHaveBeenCalledTimes(2);

    fireEvent.click(limitSwitch());
    await flush();
    expect(app.SetDownloadSpeedLimit).toHaveBeenLastCalledWith(0);
    expect(field()).toBeDisabled();
    // Back on: the last value, not the default.
    fireEvent.click(limitSwitch());
    await flush();
    expect(app.SetDownloadSpeedLimit).toHaveBeenLastCalledWith(750_000);
    expect(fieldErrors()).toEqual([]);
  });

  it.each(['', '0', '-2'])('%j is no limit: nothing is sent and the field says what it takes', async (text) => {
    app.GetDownloadSpeedLimit.mockResolvedValue(2_500_000);
    await mount();
    type(text);
    fireEvent.blur(field());
    await flush();
    expect(app.SetDownloadSpeedLimit).not.toHaveBeenCalled();
    expect(fieldErrors()).toEqual(['Download speed limit: Enter a number of MB/s greater than 0.']);
    expect(field()).toHaveAttribute('aria-invalid', 'true');
    type('4');
    expect(fieldErrors()).toEqual([]);
  });

  it('a refused limit says why and shows the stored one again', async () => {
    app.GetDownloadSpeedLimit.mockResolvedValue(2_500_000);
    app.SetDownloadSpeedLimit.mockRejectedValueOnce(
      'a download speed limit must be off (0) or from 0.01 MB/s to 10000 MB/s',
    );
    await mount();
    type('0.001');
    fireEvent.blur(field());
    await flush();
    expect(app.SetDownloadSpeedLimit).toHaveBeenCalledWith(1_000);
    expect(app.GetDownloadSpeedLimit).toHaveBeenCalledTimes(2);
    expect(field()).toHaveValue(2.5);
    expect(fieldErrors()).toEqual([
      'Download speed limit: Not saved: a download speed limit must be off (0) or from 0.01 MB/s to 10000 MB/s',
    ]);
  });

  it('has no row when the stored limit cannot be read', async () => {
    app.GetDownloadSpeedLimit.mockRejectedValue('settings locked');
    await mount();
    expect(screen.queryByText('Download speed limit')).toBeNull();
  });

  it('writes the unit the French way', async () => {
    await act(() => changeLanguage('fr'));
    await mount();
    expect(screen.getByText('Mo/s')).toBeInTheDocument();
  });
});

describe('game tab: notices and enabled state', () => {
  it.each([
    { installed: false, running: false, notice: "The game isn't installed", enabled: false },
    { installed: true, running: true, notice: 'The game is currently running', enabled: true },
    { installed: true, running: false, notice: null, enabled: true },
  ])('installed $installed, running $running', async ({ installed, running, notice, enabled }) => {
    Object.assign(launcher.state, { installed, running });
    await mount('Game');
    const shown = document.querySelector('.settings-restart-notice');
    if (notice) expect(shown).toHaveTextContent(notice);
    else expect(shown).toBeNull();
    for (const control of [resolution(), slider(), autoSave(), gameReset(), uninstallButton()]) {
      expect(control.hasAttribute('disabled')).toBe(!enabled);
    }
    // The install folder can be changed either way.
    expect(browse()).toBeEnabled();
    expect(app.GetGameOpts).toHaveBeenCalledTimes(installed ? 1 : 0);
  });

  it('reads the options once the game becomes installed, and disables the controls after an uninstall', async () => {
    launcher.state.installed = false;
    app.GetGameOpts.mockResolvedValue({ ...DEFAULT_OPTS, master_volume: '15' });
    const view = await mount('Game');
    expect(app.GetGameOpts).not.toHaveBeenCalled();

    launcher.state = { ...launcher.state, installed: true };
    view.rerender(<SettingsPage />);
    await flush();
    expect(app.GetGameOpts).toHaveBeenCalledTimes(1);
    expect(slider()).toBeEnabled();
    expect(slider()).toHaveValue('15');

    launcher.state = { ...launcher.state, installed: false };
    view.rerender(<SettingsPage />);
    expect(slider()).toBeDisabled();
    expect(screen.getByText(/The game isn't installed/)).toBeInTheDocument();
  });
});

describe('game tab: options', () => {
  it('shows the loaded options; "0" moves the slider and a missing scale leaves 640x480', async () => {
    app.GetGameOpts.mockResolvedValue({ master_volume: '0', auto_save: 'true', scale: '', lang: 'en' });
    await mount('Game');
    expect(slider()).toHaveValue('0');
    expect(document.querySelector('.hud-range__value--inline')).toHaveTextContent('0%');
    expect(resolution()).toHaveTextContent('640x480');
    expect(autoSave()).toBeChecked();
  });

  it('a failed read leaves the defaults', async () => {
    app.GetGameOpts.mockRejectedValue('permission denied');
    await mount('Game');
    expect(slider()).toHaveValue('50');
    expect(resolution()).toHaveTextContent('640x480');
    expect(autoSave()).not.toBeChecked();
  });

  it('a stored scale outside 1 to 6 shows the first resolution until one is chosen', async () => {
    app.GetGameOpts.mockResolvedValue({ ...DEFAULT_OPTS, scale: '9' });
    await mount('Game');
    expect(resolution()).toHaveTextContent('320x240');
    fireEvent.click(screen.getByRole('option', { name: '1280x960' }));
    await flush();
    expect(resolution()).toHaveTextContent('1280x960');
    expect(app.SetGameOpt).toHaveBeenCalledWith('scale', '4');
  });

  it('writes each option as text', async () => {
    await mount('Game');
    fireEvent.click(autoSave());
    await flush();
    fireEvent.change(slider(), { target: { value: '35' } });
    await flush();
    expect(app.SetGameOpt.mock.calls).toEqual([
      ['auto_save', 'true'],
      ['master_volume', '35'],
    ]);
  });

  it('volume: one write at a time, and the last slider position is the one written last', async () => {
    // The back end runs calls on threads of their own: whichever finishes last decides the file.
    const calls: Array<{ value: string; done: ReturnType<typeof deferred<null>> }> = [];
    let stored = '50';
    app.SetGameOpt.mockImplementation((_key: string, value: string) => {
      const done = deferred();
      calls.push({ value, done });
      return done.promise.then((answer) => {
        stored = value;
        return answer;
      });
    });
    await mount('Game');
    const settle = async (index: number) => {
      await act(async () => calls[index].done.resolve(null));
    };

    for (const value of ['51', '52', '53']) fireEvent.change(slider(), { target: { value } });
    expect(calls.map((call) => call.value)).toEqual(['51']);
    await settle(0);
    expect(calls.map((call) => call.value)).toEqual(['51', '53']);

    // Dragged away and back to the position under way: nothing more to write.
    fireEvent.change(slider(), { target: { value: '70' } });
    fireEvent.change(slider(), { target: { value: '53' } });
    await settle(1);
    expect(calls).toHaveLength(2);

    // A failed write drops the position waiting behind it; the slider goes back to what is stored.
    app.GetGameOpts.mockImplementation(async () => ({ ...DEFAULT_OPTS, master_volume: stored }));
    fireEvent.change(slider(), { target: { value: '80' } });
    fireEvent.change(slider(), { target: { value: '20' } });
    await act(async () => calls[2].done.reject('disk full'));
    expect(calls.map((call) => call.value)).toEqual(['51', '53', '80']);
    expect(slider()).toHaveValue('53');

    // The next position is written again.
    fireEvent.change(slider(), { target: { value: '20' } });
    await settle(3);
    expect(stored).toBe('20');
    expect(slider()).toHaveValue('20');
    expect(app.SetGameOpt.mock.calls.every(([key]) => key === 'master_volume')).toBe(true);
  });

  it('reset waits for a volume write under way, then shows the answered values on a fresh slider', async () => {
    app.GetGameOpts.mockResolvedValue({ scale: '3', master_volume: '80', auto_save: 'true' });
    const write = deferred();
    app.SetGameOpt.mockReturnValueOnce(write.promise);
    await mount('Game');
    fireEvent.change(slider(), { target: { value: '90' } });

    fireEvent.click(gameReset());
    await flush();
    expect(app.ResetGameOptsDefaults).not.toHaveBeenCalled();
    await act(async () => write.resolve(null));
    expect(app.ResetGameOptsDefaults).toHaveBeenCalledTimes(1);

    expect(slider()).toHaveValue('50');
    expect(resolution()).toHaveTextContent('640x480');
    expect(autoSave()).not.toBeChecked();
  });

  it('a failed reset says so in its field and shows what is stored; the next reset clears it', async () => {
    app.GetGameOpts.mockResolvedValue({ scale: '3', master_volume: '80', auto_save: 'true' });
    app.ResetGameOptsDefaults.mockRejectedValueOnce('read-only file system');
    await mount('Game');
    fireEvent.click(gameReset());
    await flush();
    expect(fieldErrors()).toEqual(['Reset game settings: Reset failed: read-only file system']);
    expect(app.GetGameOpts).toHaveBeenCalledTimes(2); // read again after the failure
    expect(slider()).toHaveValue('80');
    expect(resolution()).toHaveTextContent('960x720');
    expect(autoSave()).toBeChecked();

    fireEvent.click(gameReset());
    await flush();
    expect(fieldErrors()).toEqual([]);
    expect(slider()).toHaveValue('50');
  });
});

describe('failed writes: the control returns to what is stored and its field says why', () => {
  it('graphics switch, until its next change', async () => {
    app.SetGpuPreference.mockRejectedValueOnce('access denied');
    await mount();
    const force = screen.getByRole('switch', { name: 'Force the game to use it' });
    fireEvent.click(force);
    await flush();
    expect(app.GetGpuPreference).toHaveBeenCalledTimes(2); // read again
    expect(force).not.toBeChecked();
    expect(fieldErrors()).toEqual(['Detected graphics card: Not saved: access denied']);

    fireEvent.click(force);
    await flush();
    expect(force).toBeChecked();
    expect(fieldErrors()).toEqual([]);
  });

  const STORED = { scale: '3', master_volume: '80', auto_save: 'true' };
  it.each([
    [
      'Resolution',
      () => fireEvent.click(screen.getByRole('option', { name: '1280x960' })),
      () => expect(resolution()).toHaveTextContent('960x720'),
    ],
    ['Volume', () => fireEvent.change(slider(), { target: { value: '10' } }), () => expect(slider()).toHaveValue('80')],
    ['Auto-save', () => fireEvent.click(autoSave()), () => expect(autoSave()).toBeChecked()],
  ])('%s, until its next change', async (label, change, showsStored) => {
    app.GetGameOpts.mockResolvedValue(STORED);
    app.SetGameOpt.mockRejectedValueOnce('open C:\\Games\\Quorvalix\\.gameopts: permission denied');
    await mount('Game');
    change();
    await flush();
    showsStored();
    expect(app.GetGameOpts).toHaveBeenCalledTimes(2);
    expect(fieldErrors()).toEqual([`${label}: Not saved: open C:\\Games\\Quorvalix\\.gameopts: permission denied`]);

    change();
    await flush();
    expect(app.SetGameOpt).toHaveBeenCalledTimes(2);
    expect(fieldErrors()).toEqual([]);
  });

  it('a read-back that answers after a newer change does not undo it', async () => {
    app.GetGameOpts.mockResolvedValueOnce(STORED);
    await mount('Game');
    const readBack = deferred<typeof STORED>();
    app.GetGameOpts.mockReturnValueOnce(readBack.promise);
    app.SetGameOpt.mockRejectedValueOnce('disk full');
    fireEvent.change(slider(), { target: { value: '10' } });
    await flush();
    fireEvent.change(slider(), { target: { value: '30' } });
    await act(async () => readBack.resolve(STORED));
    expect(slider()).toHaveValue('30');
    expect(app.SetGameOpt).toHaveBeenLastCalledWith('master_volume', '30');
  });
});

describe('game tab: install folder move', () => {
  it.each([
    ['an empty answer', ''],
    ['the current folder', 'C:\\Games\\Quorvalix'],
  ])('%s makes no pending move', async (_name, answer) => {
    app.SelectInstallFolder.mockResolvedValue(answer);
    await mount('Game');
    fireEvent.click(browse());
    await flush();
    expect(pendingBox()).toBeNull();
  });

  it('a failed folder picker says so under the field; the next pick clears it', async () => {
    app.SelectInstallFolder.mockRejectedValueOnce('no folder dialog available').mockResolvedValue('D:\\Games');
    await mount('Game');
    fireEvent.click(browse());
    await flush();
    expect(fieldErrors()).toEqual(['Install folder: Could not choose a folder: no folder dialog available']);
    expect(pendingBox()).toBeNull();
    fireEvent.click(browse());
    await flush();
    expect(fieldErrors()).toEqual([]);
    expect(pendingBox()).toHaveTextContent('Move the installation to: D:\\Games?');
  });

  it('a picked folder waits for confirmation; cancel drops it', async () => {
    app.SelectInstallFolder.mockResolvedValue('D:\\Jeux & <Quorvalix>');
    launcher.state.installed = false;
    await mount('Game');
    fireEvent.click(browse());
    await flush();
    expect(pendingBox()).toHaveTextContent('Move the installation to: D:\\Jeux & <Quorvalix>?');
    fireEvent.click(within(pendingBox() as HTMLElement).getByRole('button', { name: 'Cancel' }));
    expect(pendingBox()).toBeNull();
    expect(app.MoveInstallDir).not.toHaveBeenCalled();
  });

  it('a successful move shows progress, then takes the new folder and refreshes the shared state', async () => {
    const move = deferred();
    app.SelectInstallFolder.mockResolvedValue('D:\\Games\\Quorvalix');
    app.MoveInstallDir.mockReturnValue(move.promise);
    await mount('Game');
    fireEvent.click(browse());
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    expect(app.MoveInstallDir).toHaveBeenCalledWith('D:\\Games\\Quorvalix');
    expect(overlay()).toHaveTextContent('MOVING0%');

    act(() => progressHandler!({ current: 2, total: 3, percent: 66, file: 'Data\\Map001.rxdata' }));
    expect(overlay()).toHaveTextContent('66%');
    expect(document.querySelector('.settings-migration-box__file')).toHaveTextContent('Data\\Map001.rxdata');

    await act(async () => move.resolve(null));
    expect(launcher.state.refresh).toHaveBeenCalledTimes(1);
    expect(pendingBox()).toBeNull();
    expect(document.querySelector('.hud-path__text')).toHaveTextContent('D:\\Games\\Quorvalix');
    await act(() => new Promise((resolve) => setTimeout(resolve, 650)));
    expect(overlay()).toBeNull();
  });

  it('a failed move holds the overlay 600 ms, then shows the error and keeps the pending box', async () => {
    vi.useFakeTimers();
    app.SelectInstallFolder.mockResolvedValue('E:\\Quorvalix');
    app.MoveInstallDir.mockRejectedValue('the game is currently running, close it before moving the installation');
    await mount('Game');
    fireEvent.click(browse());
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    await flush();
    expect(overlay()).not.toBeNull();

    await act(() => vi.advanceTimersByTimeAsync(590));
    expect(overlay()).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(20));
    expect(overlay()).toBeNull();

    expect(screen.getByRole('alert')).toHaveTextContent(
      'Move failed: the game is currently running, close it before moving the installation',
    );
    expect(pendingBox()).toHaveTextContent('E:\\Quorvalix');
    expect(launcher.state.refresh).not.toHaveBeenCalled();

    // Confirming again starts a new move and clears the old error.
    app.MoveInstallDir.mockReturnValue(new Promise(() => {}));
    fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    await flush();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(app.MoveInstallDir).toHaveBeenCalledTimes(2);
  });

  it('the overlay swallows keys while it is shown', async () => {
    app.SelectInstallFolder.mockResolvedValue('E:\\Quorvalix');
    app.MoveInstallDir.mockReturnValue(new Promise(() => {}));
    await mount('Game');
    fireEvent.click(browse());
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Move' }));
    const seen = vi.fn();
    document.addEventListener('keydown', seen);
    expect(fireEvent.keyDown(document.body, { key: 'Tab' })).toBe(false);
    expect(seen).not.toHaveBeenCalled();
    document.removeEventListener('keydown', seen);
  });

  it('stops listening to move progress when the page is left', async () => {
    const view = await mount();
    expect(shell.subscribeEvent).toHaveBeenCalledWith('install:migration-progress', expect.any(Function));
    view.unmount();
    expect(unsubscribe).toHaveBeenCalledTimes(1);
  });
});

describe('game tab: verify game files', () => {
  const report = (checked: number, missing: string[] = [], changed: string[] = [], hasManifest = true) => ({
    checked,
    missing,
    changed,
    hasManifest,
  });
  const verifyButton = () => screen.getByRole('button', { name: 'Verify' });
  const verifyOverlay = () => document.querySelector('.settings-verify-overlay');
  const result = () => document.querySelector('.settings-verify-result');
  const waitOverlay = () => act(() => new Promise((resolve) => setTimeout(resolve, 650)));

  it('checks behind the overlay with its progress, then says all files are intact', async () => {
    const verify = deferred<ReturnType<typeof report>>();
    app.VerifyGameFiles.mockReturnValue(verify.promise);
    await mount('Game');
    fireEvent.click(verifyButton());
    expect(verifyOverlay()).toHaveTextContent('VERIFYING0%');
    act(() => verifyHandler!({ stage: 'verifying', percent: 42 }));
    expect(verifyOverlay()).toHaveTextContent('VERIFYING42%');
    await act(async () => verify.resolve(report(5263)));
    await waitOverlay();
    expect(verifyOverlay()).toBeNull();
    expect(result()).toHaveTextContent('All 5263 files are intact.');
    expect(within(result() as HTMLElement).queryByRole('button')).toBeNull();
  });

  it('gives the focus back to Verify when the check is over, the page behind inert meanwhile', async () => {
    app.VerifyGameFiles.mockResolvedValue(report(12));
    await mount('Game');
    verifyButton().focus();
    fireEvent.click(verifyButton(), { detail: 0 }); // Enter
    expect(verifyOverlay()!.contains(document.activeElement)).toBe(true);
    expect(verifyButton().closest('[inert]')).not.toBeNull();
    await waitOverlay();
    expect(verifyOverlay()).toBeNull();
    expect(document.activeElement).toBe(verifyButton());
  });

  it('counts missing and changed files as damaged; Repair runs behind the overlay and shows the new report', async () => {
    app.VerifyGameFiles.mockResolvedValue(report(3, ['Data/Map001.rxdata'], ['Quorvalix.exe']));
    const repair = deferred<ReturnType<typeof report>>();
    app.RepairGameFiles.mockReturnValue(repair.promise);
    await mount('Game');
    fireEvent.click(verifyButton());
    await waitOverlay();
    expect(result()).toHaveTextContent('2 files are damaged.');

    fireEvent.click(within(result() as HTMLElement).getByRole('button', { name: 'Repair' }));
    expect(app.RepairGameFiles).toHaveBeenCalledTimes(1);
    act(() => verifyHandler!({ stage: 'downloading', percent: 30 }));
    expect(verifyOverlay()).toHaveTextContent('REPAIRING30%');
    act(() => verifyHandler!({ stage: 'verifying', percent: 10 }));
    expect(verifyOverlay()).toHaveTextContent('VERIFYING10%');
    await act(async () => repair.resolve(report(3)));
    await waitOverlay();
    expect(result()).toHaveTextContent('All 3 files are intact.');
  });

  it('brings each new result into view, since the row sits at the foot of the tab', async () => {
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    try {
      app.VerifyGameFiles.mockImplementation(() => Promise.resolve(report(3, ['a'])));
      await mount('Game');
      fireEvent.click(verifyButton());
      await waitOverlay();
      expect(scrolled).toHaveBeenCalledTimes(1);
      expect(scrolled.mock.contexts[0]).toBe(result());
      fireEvent.click(verifyButton());
      await waitOverlay();
      expect(scrolled).toHaveBeenCalledTimes(2);
    } finally {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    }
  });

  it('an installation without a record says so and offers Repair, which reinstalls', async () => {
    app.VerifyGameFiles.mockResolvedValue(report(0, [], [], false));
    app.RepairGameFiles.mockResolvedValue(report(3));
    await mount('Game');
    fireEvent.click(verifyButton());
    await waitOverlay();
    expect(result()).toHaveTextContent('No record of the installed files: repairing reinstalls this version.');
    fireEvent.click(within(result() as HTMLElement).getByRole('button', { name: 'Repair' }));
    await waitOverlay();
    expect(result()).toHaveTextContent('All 3 files are intact.');
  });

  it.each([
    ['verify', 'Verification failed: the game is not installed'],
    ['repair', 'Repair failed: no release of the installed version 1.2.0 to repair from'],
  ])('a failed %s says why in the field, and drops the old report', async (which, text) => {
    app.VerifyGameFiles.mockResolvedValueOnce(report(3, ['a'])).mockRejectedValue('the game is not installed');
    app.RepairGameFiles.mockRejectedValue('no release of the installed version 1.2.0 to repair from');
    await mount('Game');
    fireEvent.click(verifyButton());
    await waitOverlay();
    if (which === 'verify') fireEvent.click(verifyButton());
    else fireEvent.click(within(result() as HTMLElement).getByRole('button', { name: 'Repair' }));
    await waitOverlay();
    expect(fieldErrors()).toEqual([`Verify game files: ${text}`]);
    expect(result()).toBeNull();
  });

  it('is disabled while the game is not installed', async () => {
    launcher.state.installed = false;
    await mount('Game');
    expect(verifyButton()).toBeDisabled();
  });
});

describe('game tab: uninstall', () => {
  const dialog = (name: string) => screen.getByRole('dialog', { name });

  it('while the game runs: kill confirm, StopGame, then the confirm; cancelling leaves the game installed', async () => {
    app.IsGameRunning.mockResolvedValue(true);
    const stop = deferred();
    app.StopGame.mockReturnValue(stop.promise);
    launcher.state.running = true;
    await mount('Game');

    fireEvent.click(uninstallButton());
    await flush();
    fireEvent.click(within(dialog('Close the game to uninstall?')).getByRole('button', { name: 'Uninstall' }));
    await flush();
    expect(app.StopGame).toHaveBeenCalledTimes(1);
    // The uninstall confirm waits for the game to be stopped.
    expect(screen.queryByRole('dialog')).toBeNull();
    await act(async () => stop.resolve(null));
    expect(launcher.state.setRunning).toHaveBeenCalledWith(false);

    fireEvent.click(within(dialog('Uninstall the game?')).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(app.UninstallGame).not.toHaveBeenCalled();
    expect(launcher.state.refresh).not.toHaveBeenCalled();
  });

  it('a failed StopGame still goes on to the confirm', async () => {
    app.IsGameRunning.mockResolvedValue(true);
    app.StopGame.mockRejectedValue('access denied');
    await mount('Game');
    fireEvent.click(uninstallButton());
    await flush();
    fireEvent.click(within(dialog('Close the game to uninstall?')).getByRole('button', { name: 'Uninstall' }));
    await flush();
    expect(dialog('Uninstall the game?')).toBeInTheDocument();
  });

  it.each([
    ['a failed running query', () => app.IsGameRunning.mockRejectedValue('powershell not found')],
    ['a game that does not run', () => app.IsGameRunning.mockResolvedValue(false)],
  ])('%s opens the confirm directly', async (_name, arrange) => {
    arrange();
    await mount('Game');
    fireEvent.click(uninstallButton());
    await flush();
    expect(dialog('Uninstall the game?')).toBeInTheDocument();
    expect(app.StopGame).not.toHaveBeenCalled();
  });

  it('confirming uninstalls once, shows "…" meanwhile, then refreshes and closes', async () => {
    const call = deferred();
    app.UninstallGame.mockReturnValue(call.promise);
    await mount('Game');
    fireEvent.click(uninstallButton());
    await flush();
    const confirm = within(dialog('Uninstall the game?')).getByRole('button', { name: 'Uninstall' });
    fireEvent.click(confirm);
    await flush();
    expect(confirm).toHaveTextContent('…');
    fireEvent.click(confirm);
    expect(app.UninstallGame).toHaveBeenCalledTimes(1);
    await act(async () => call.resolve(null));
    expect(launcher.state.refresh).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes once the page shows the game gone, giving the focus to the Game tab since Uninstall is disabled', async () => {
    const view = await mount('Game');
    const read = deferred();
    launcher.state.refresh = vi.fn(async () => {
      await read.promise;
      launcher.state = { ...launcher.state, installed: false };
      view.rerender(<SettingsPage />);
    });
    view.rerender(<SettingsPage />);
    uninstallButton().focus();
    fireEvent.click(uninstallButton(), { detail: 0 }); // Enter
    await flush();
    const confirm = within(dialog('Uninstall the game?')).getByRole('button', { name: 'Uninstall' });
    expect(dialog('Uninstall the game?').contains(document.activeElement)).toBe(true);
    fireEvent.click(confirm, { detail: 0 });
    await flush();
    expect(dialog('Uninstall the game?')).toBeInTheDocument(); // until the page is read again
    await act(async () => read.resolve(null));
    await flush();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(uninstallButton()).toBeDisabled();
    expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'Game' }));
  });

  it('a failed uninstall closes the dialog, refreshes, and says why until the next one succeeds', async () => {
    const text = 'remove C:\\Games\\Quorvalix\\Data\\Map001.rxdata: permission denied';
    app.UninstallGame.mockRejectedValueOnce(text);
    await mount('Game');
    const uninstallOnce = async () => {
      fireEvent.click(uninstallButton());
      await flush();
      fireEvent.click(within(dialog('Uninstall the game?')).getByRole('button', { name: 'Uninstall' }));
      await flush();
    };
    await uninstallOnce();
    expect(screen.queryByRole('dialog')).toBeNull();
    // Part of the game may be gone: the shared state is read again.
    expect(launcher.state.refresh).toHaveBeenCalledTimes(1);
    expect(fieldErrors()).toEqual([`Uninstall the game: Uninstall failed: ${text}`]);

    await uninstallOnce();
    expect(fieldErrors()).toEqual([]);
    expect(launcher.state.refresh).toHaveBeenCalledTimes(2);
  });
});

describe('about tab', () => {
  const facts = () =>
    [...document.querySelectorAll('.settings-info-row')].map((row) => [
      row.querySelector('.settings-info-row__label')!.textContent,
      row.querySelector('.settings-info-row__value')!.textContent,
    ]);

  it('lists the launcher facts and the five paragraphs', async () => {
    await mount('About');
    expect(facts()).toEqual([
      ['Current version', '1.0.4'],
      ['Latest version available', '1.0.5'],
      ['Platform', 'windows'],
      ['Technologies', 'WebKitGTK · React · C++'],
    ]);
    expect(document.querySelectorAll('.settings-about__paragraph')).toHaveLength(5);
  });

  it('shows "—" for facts that are not known', async () => {
    Object.assign(launcher.state, { launcherVersion: null, launcherLatestVersion: null });
    shell.getEnvironment.mockRejectedValue('no runtime');
    await mount('About');
    expect(
      facts()
        .slice(0, 3)
        .map(([, value]) => value),
    ).toEqual(['—', '—', '—']);
  });

  it('shows each group in its own grid, and a card opens the member card until it is closed', async () => {
    await mount('About');
    const grids = [...document.querySelectorAll('.settings-team')];
    const names = (grid: Element) =>
      [...grid.querySelectorAll('.settings-team-card__name')].map((name) => name.textContent);
    const roster = teamMembers();
    expect(grids.map(names)).toEqual([
      roster.filter((member) => member.group === 'team').map((member) => member.name),
      roster.filter((member) => member.group === 'contributor').map((member) => member.name),
    ]);

    const someone = roster.find((member) => member.group === 'contributor')!;
    fireEvent.click(within(grids[1] as HTMLElement).getByText(someone.name));
    const card = screen.getByRole('dialog', { name: someone.name });
    fireEvent.click(within(card).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
