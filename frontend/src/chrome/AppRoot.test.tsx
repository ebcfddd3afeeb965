import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../i18n/setup';
import { config } from '../config';
import { AppRoot } from './AppRoot';

const shell = vi.hoisted(() => ({
  minimiseWindow: vi.fn(() => Promise.resolve(null)),
  quitApp: vi.fn(() => Promise.resolve(null)),
  openInBrowser: vi.fn((_url: string) => Promise.resolve(null)),
  getEnvironment: vi.fn(),
  subscribeEvent: vi.fn(() => () => {}),
}));
vi.mock('../bridge/shell', () => shell);
// The badge would open a socket to the real presence service.
vi.mock('../presence/PresenceCounter', () => ({ PresenceCounter: () => null }));
// Every operation answers something harmless; the ones the frame reads answer a real state.
vi.mock('../bridge/app', async (importOriginal) => {
  const actual = await importOriginal<Record<string, unknown>>();
  const harmless = Object.fromEntries(Object.keys(actual).map((name) => [name, () => Promise.resolve(null)]));
  return {
    ...harmless,
    GetGameVersion: () => Promise.resolve(''),
    GetGameVersionCheck: () => Promise.resolve({ currentVersion: '', latestVersion: '', updateAvailable: true }),
    GetLauncherVersion: () => Promise.resolve('1.0.4'),
    GetLauncherVersionCheck: () =>
      Promise.resolve({ currentVersion: '1.0.4', latestVersion: '1.0.4', updateAvailable: false }),
    GetGameReleases: () => Promise.resolve([]),
    GetLauncherReleases: () => Promise.resolve([]),
    GetInstallDir: () => Promise.resolve('/games/quorvalix'),
    IsGameRunning: () => Promise.resolve(false),
  };
});

const marker = (element: Element) => getComputedStyle(element).getPropertyValue('--quorvalix-draggable').trim();

beforeEach(() => {
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 1);
  vi.spyOn(window, 'cancelAnimationFrame').mockImplementation(() => {});
});
afterEach(async () => {
  vi.restoreAllMocks();
  vi.clearAllMocks();
  await changeLanguage('en');
});

async function mount() {
  const view = render(<AppRoot />);
  await act(async () => {});
  return view;
}

describe('frame', () => {
  it('lays out the drag strip, the status area and the layout row in order', async () => {
    const { container } = await mount();
    const app = container.querySelector('#app')!;
    expect([...app.children].map((child) => child.className)).toEqual(['drag-region', 'titlebar-status', 'app-layout']);
    expect(marker(app.querySelector('.drag-region')!)).toBe('drag');
    expect(marker(app.querySelector('.hud-wincontrols')!)).toBe('no-drag');
    const content = app.querySelector('.app-content')!;
    expect([...content.children].map((child) => child.className)).toEqual([
      'particle-background-wrap',
      'app-content-inner',
    ]);
  });

  it('minimises and quits through the shell', async () => {
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Minimise' }));
    expect(shell.minimiseWindow).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(shell.quitApp).toHaveBeenCalledTimes(1);
  });

  it('reloads the page on F5 only', async () => {
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload });
    await mount();
    const other = fireEvent.keyDown(window, { key: 'F4' });
    expect(other).toBe(true);
    const f5 = fireEvent.keyDown(window, { key: 'F5' });
    expect(f5).toBe(false); // default action suppressed
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it('stops watching keys when removed', async () => {
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload });
    const view = await mount();
    view.unmount();
    fireEvent.keyDown(window, { key: 'F5' });
    expect(reload).not.toHaveBeenCalled();
  });
});

describe('sidebar', () => {
  it('starts on home and swaps the whole page on navigation', async () => {
    await mount();
    const nav = screen.getByRole('navigation');
    const home = within(nav).getByRole('button', { name: 'Home' });
    const changelog = within(nav).getByRole('button', { name: 'Changelog' });
    expect(home).toHaveAttribute('aria-pressed', 'true');
    expect(changelog).toHaveAttribute('aria-pressed', 'false');
    const firstPage = document.querySelector('.app-content-inner')!.firstElementChild;

    fireEvent.click(changelog);
    expect(changelog).toHaveAttribute('aria-pressed', 'true');
    expect(document.querySelector('.app-content-inner')!.firstElementChild).toHaveClass('changelog-page');

    fireEvent.click(home);
    const again = document.querySelector('.app-content-inner')!.firstElementChild;
    expect(again).not.toBe(firstPage); // built afresh, not kept
  });

  it('clicking the current page keeps it as it is', async () => {
    await mount();
    const page = document.querySelector('.app-content-inner')!.firstElementChild;
    fireEvent.click(screen.getByRole('button', { name: 'Home' }));
    expect(document.querySelector('.app-content-inner')!.firstElementChild).toBe(page);
  });

  it('opens every community link in the browser, in order', async () => {
    await mount();
    const names = ['Discord', 'Instagram', 'X (Twitter)', 'TikTok', 'Google Drive'];
    const buttons = [...document.querySelectorAll('.sidebar-socials .hud-btn')];
    expect(buttons.map((button) => button.getAttribute('aria-label'))).toEqual(names);
    buttons.forEach((button) => fireEvent.click(button));
    expect(shell.openInBrowser.mock.calls.map(([url]) => url)).toEqual([
      config.socialLinks.discord,
      config.socialLinks.instagram,
      config.socialLinks.x,
      config.socialLinks.tiktok,
      config.socialLinks.googledrive,
    ]);
  });

  it('follows a change of language at once', async () => {
    await mount();
    expect(screen.getByRole('button', { name: 'Settings' })).toBeInTheDocument();
    await act(() => changeLanguage('fr'));
    expect(screen.getByRole('button', { name: 'Paramètres' })).toBeInTheDocument();
    expect(screen.getByRole('tooltip', { name: 'Paramètres', hidden: true })).toBeInTheDocument();
  });

  it('shows the logo with its name', async () => {
    const { container } = await mount();
    const sidebar = container.querySelector('.app-layout > :first-child') as HTMLElement;
    expect(within(sidebar).getByRole('img', { name: 'Quorvalix Launcher' })).toHaveClass('sidebar-logo');
  });
});
