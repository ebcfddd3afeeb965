import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Release } from '../../bridge/app';
import { changeLanguage } from '../../i18n/setup';
import { ChangelogPage } from './ChangelogPage';
import { forgetReleaseLists } from './releaseLists';

const bridge = vi.hoisted(() => ({
  GetGameReleases: vi.fn<() => Promise<Release[]>>(),
  GetLauncherReleases: vi.fn<() => Promise<Release[]>>(),
  DownloadGameVersion: vi.fn<(tag: string) => Promise<null>>(),
}));
vi.mock('../../bridge/app', () => bridge);

const events = vi.hoisted(() => new Map<string, Set<(payload: unknown) => void>>());
// Events are caught below the page's payload check, which stays real.
vi.mock('../../bridge/runtime', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  subscribe: (await import('../../bridge/eventStub')).subscribeInto(events),
}));
const emit = (name: string, payload: unknown) => events.get(name)?.forEach((handler) => handler(payload));

const launcher = vi.hoisted(() => ({
  online: true,
  installed: true,
  gameVersion: '2.0.0' as string | null,
  refresh: vi.fn<() => Promise<void>>(),
}));
vi.mock('../../bridge/LauncherStateProvider', () => ({ useLauncherState: () => launcher }));

function release(tag: string, extra: Partial<Release> = {}): Release {
  return {
    tag_name: tag,
    name: `Release ${tag}`,
    body: `Notes of ${tag}.`,
    published_at: '2026-03-05T12:00:00Z',
    html_url: '',
    assets: [],
    ...extra,
  };
}

/** A request the test settles by hand, to order answers against tab changes. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const GAME = [release('v2.0.0'), release('v1.9.0')];
const LAUNCHER = [release('v1.0.4')];

beforeEach(() => {
  forgetReleaseLists();
  launcher.online = true;
  launcher.installed = true;
  launcher.gameVersion = '2.0.0';
  launcher.refresh.mockResolvedValue(undefined);
  bridge.GetGameReleases.mockResolvedValue(GAME);
  bridge.GetLauncherReleases.mockResolvedValue(LAUNCHER);
});
afterEach(async () => {
  vi.clearAllMocks();
  // Unmount first, so the language switch back redraws nothing.
  cleanup();
  await changeLanguage('en');
});

async function mount() {
  const view = render(<ChangelogPage />);
  await act(async () => {});
  return view;
}

const tags = () => [...document.querySelectorAll('.changelog-entry-version')].map((tag) => tag.textContent);
const placeholder = () => document.querySelector('.changelog-list .page-placeholder')?.textContent ?? null;
const chooseTab = (name: string) => fireEvent.click(screen.getByRole('tab', { name }));

describe('release lists', () => {
  it('asks for each list once per load: tab returns and new visits reuse it', async () => {
    const view = await mount();
    expect(tags()).toEqual(['v2.0.0', 'v1.9.0']);

    chooseTab('Patch Launcher');
    await act(async () => {});
    expect(tags()).toEqual(['v1.0.4']);

    // Back to a loaded tab: the list is there at once, before any promise settles.
    chooseTab('Patch Game');
    expect(tags()).toEqual(['v2.0.0', 'v1.9.0']);

    view.unmount();
    await mount();
    expect(screen.getByRole('tab', { name: 'Patch Game' })).toHaveAttribute('aria-selected', 'true');
    expect(tags()).toEqual(['v2.0.0', 'v1.9.0']);
    expect(bridge.GetGameReleases).toHaveBeenCalledTimes(1);
    expect(bridge.GetLauncherReleases).toHaveBeenCalledTimes(1);
  });

  it('offline asks nothing; back online it loads, and later reuses the list it has', async () => {
    launcher.online = false;
    const view = await mount();
    expect(placeholder()).toBe('Internet connection required to view release notes.');
    expect(bridge.GetGameReleases).not.toHaveBeenCalled();

    launcher.online = true;
    view.rerender(<ChangelogPage />);
    await act(async () => {});
    expect(tags()).toEqual(['v2.0.0', 'v1.9.0']);

    launcher.online = false;
    view.rerender(<ChangelogPage />);
    expect(tags()).toEqual([]);
    expect(placeholder()).toBe('Internet connection required to view release notes.');

    launcher.online = true;
    view.rerender(<ChangelogPage />);
    expect(tags()).toEqual(['v2.0.0', 'v1.9.0']);
    expect(bridge.GetGameReleases).toHaveBeenCalledTimes(1);
  });

  it('shows loading, then an empty list as such', async () => {
    const game = deferred<Release[]>();
    bridge.GetGameReleases.mockReturnValue(game.promise);
    await mount();
    expect(placeholder()).toBe('Loading release notes...');
    await act(async () => game.resolve([]));
    expect(placeholder()).toBe('No release notes yet.');
  });

  it('keeps a failure for the rest of the load without touching the other list', async () => {
    bridge.GetGameReleases.mockRejectedValue('github api returned 403: rate limit');
    const view = await mount();
    expect(placeholder()).toBe("Couldn't fetch release notes.");

    chooseTab('Patch Launcher');
    await act(async () => {});
    expect(tags()).toEqual(['v1.0.4']);

    view.unmount();
    await mount();
    expect(placeholder()).toBe("Couldn't fetch release notes.");
    expect(bridge.GetGameReleases).toHaveBeenCalledTimes(1);
  });

  it('ignores an answer for a tab the player has left, and answers after the page left', async () => {
    const game = deferred<Release[]>();
    const launcherList = deferred<Release[]>();
    bridge.GetGameReleases.mockReturnValue(game.promise);
    bridge.GetLauncherReleases.mockReturnValue(launcherList.promise);
    const errors = vi.spyOn(console, 'error');

    const view = await mount();
    chooseTab('Patch Launcher');
    await act(async () => game.resolve(GAME));
    expect(tags()).toEqual([]);
    expect(placeholder()).toBe('Loading release notes...');

    // Both kinds may be pending at once; the late game answer still served the memo.
    await act(async () => launcherList.resolve(LAUNCHER));
    expect(tags()).toEqual(['v1.0.4']);
    chooseTab('Patch Game');
    expect(tags()).toEqual(['v2.0.0', 'v1.9.0']);

    view.unmount();
    forgetReleaseLists();
    const late = deferred<Release[]>();
    bridge.GetGameReleases.mockReturnValue(late.promise);
    const second = await mount();
    second.unmount();
    await act(async () => late.resolve(GAME));
    expect(errors).not.toHaveBeenCalled();
  });
});

describe('release cards', () => {
  it('labels only the first three groups, the third "Then"', async () => {
    bridge.GetGameReleases.mockResolvedValue(['v4', 'v3', 'v2', 'v1', 'v0'].map((tag) => release(tag)));
    await mount();
    const groups = [...document.querySelectorAll('.changelog-group')];
    expect(groups.map((group) => group.querySelector('.changelog-group-label')?.textContent ?? null)).toEqual([
      'Latest patch',
      'Previous patch',
      'Then',
      null,
      null,
    ]);
  });

  it('shows tag, date, title and excerpt, and redraws the date in a new language without asking again', async () => {
    bridge.GetGameReleases.mockResolvedValue([
      release('v2.1.0', { name: '', body: '## Hotfix\n- Fixed **saves** in `slot 2`' }),
    ]);
    await mount();
    const card = screen.getByRole('button', { name: /Hotfix/ });
    expect(within(card).getByRole('heading', { level: 3 })).toHaveTextContent('Hotfix');
    expect(card.querySelector('.changelog-entry-date')).toHaveTextContent('March 5, 2026');
    expect(card.querySelector('.changelog-entry-excerpt')).toHaveTextContent(/^Fixed saves in slot 2$/);

    await act(async () => changeLanguage('fr'));
    expect(card.querySelector('.changelog-entry-date')).toHaveTextContent('5 mars 2026');
    expect(screen.getByRole('tab', { name: 'Patch Game' })).toBeInTheDocument();
    expect(bridge.GetGameReleases).toHaveBeenCalledTimes(1);
  });
});

describe('notes dialog', () => {
  const body = [
    '# Big patch',
    'Some <b>bold</b> words and <img src=x onerror="alert(1)">.',
    '',
    '[safe](https://example.org/safe) [bad](javascript:alert(1)) [file](file:///etc/passwd) [rel](./notes.md)',
    '',
    '| a | b |',
    '| - | - |',
    '| 1 | 2 |',
    '',
    '~~old~~ and https://example.org/bare',
  ].join('\n');

  async function openNotes() {
    bridge.GetGameReleases.mockResolvedValue([release('v3.0.0', { name: 'Big patch', body })]);
    await mount();
    fireEvent.click(screen.getByRole('button', { name: /Big patch/ }));
    return screen.getByRole('dialog', { name: 'Big patch' });
  }

  it('opens the wide dialog with the date and the notes, raw HTML shown as text', async () => {
    const dialog = await openNotes();
    expect(dialog).toHaveClass('hud-modal--wide');
    expect(dialog.querySelector('.changelog-modal-date')).toHaveTextContent('March 5, 2026');
    const notes = dialog.querySelector('.changelog-entry-body')!;
    expect(notes).toHaveTextContent('Some <b>bold</b> words and <img src=x onerror="alert(1)">.');
    expect(notes.querySelector('b, img')).toBeNull();
    expect(within(dialog).getByRole('heading', { level: 1, name: 'Big patch' })).toBeInTheDocument();
    expect(notes.querySelector('table td')).toHaveTextContent('1');
    expect(notes.querySelector('del')).toHaveTextContent('old');
  });

  it('keeps web and relative addresses and empties other schemes', async () => {
    const dialog = await openNotes();
    const href = (name: string) => within(dialog).getByText(name).closest('a')?.getAttribute('href');
    expect(href('safe')).toBe('https://example.org/safe');
    expect(href('rel')).toBe('./notes.md');
    expect(href('https://example.org/bare')).toBe('https://example.org/bare');
    expect(href('bad')).toBe('');
    expect(href('file')).toBe('');
  });

  it('never lets a link load another document into the launcher window', async () => {
    const dialog = await openNotes();
    let cancelled: boolean | null = null;
    const record = (event: Event) => {
      cancelled = event.defaultPrevented;
      event.preventDefault(); // the test document itself never navigates
    };
    document.addEventListener('click', record);
    const follows = (name: string) => {
      fireEvent.click(within(dialog).getByText(name));
      return cancelled === false;
    };
    expect(follows('bad')).toBe(false); // an emptied address would reload the front end
    expect(follows('rel')).toBe(false);
    expect(follows('safe')).toBe(true);
    expect(follows('https://example.org/bare')).toBe(true);
    document.removeEventListener('click', record);
  });

  it('closes on Escape', async () => {
    await openNotes();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Big patch' })).toBeNull();
    expect(document.querySelector('.hud-modal-backdrop')).not.toHaveClass('is-open');
  });
});

describe('installing a chosen version', () => {
  const zip = (tag: string) => [{ name: `Quorvalix-${tag}.zip`, browser_download_url: `https://x/${tag}.zip` }];
  const RELEASES = [
    release('v2.0.0', { assets: zip('2.0.0') }),
    release('v1.9.0', { assets: zip('1.9.0') }),
    release('v1.8.0', { assets: [{ name: 'notes.txt', browser_download_url: 'https://x/notes.txt' }] }),
  ];
  const offered = () =>
    [...document.querySelectorAll('.changelog-group')]
      .filter((group) => group.querySelector('.changelog-install') !== null)
      .map((group) => group.getAttribute('data-tag'));
  const overlay = () => document.querySelector('.changelog-install-overlay');

  beforeEach(() => {
    bridge.GetGameReleases.mockResolvedValue(RELEASES);
    bridge.GetLauncherReleases.mockResolvedValue([release('v1.0.4', { assets: zip('launcher') })]);
    bridge.DownloadGameVersion.mockResolvedValue(null);
  });

  it('is offered on game releases with an archive that are not installed, never on the launcher', async () => {
    const view = await mount();
    expect(offered()).toEqual(['v1.9.0']);

    launcher.gameVersion = '1.9.0';
    view.rerender(<ChangelogPage />);
    expect(offered()).toEqual(['v2.0.0']);

    launcher.installed = false;
    launcher.gameVersion = null;
    view.rerender(<ChangelogPage />);
    expect(offered()).toEqual(['v2.0.0', 'v1.9.0']);

    chooseTab('Patch Launcher');
    await act(async () => {});
    expect(tags()).toEqual(['v1.0.4']);
    expect(offered()).toEqual([]);
  });

  it('asks first, naming the version and keeping the saves; cancelling installs nothing', async () => {
    await mount();
    fireEvent.click(screen.getByRole('button', { name: 'Install this version v1.9.0' }));
    const dialog = screen.getByRole('dialog', { name: 'Install version 1.9.0?' });
    expect(dialog).toHaveTextContent('Version 1.9.0 of the game replaces the installed one. Your saves are kept.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog', { name: 'Install version 1.9.0?' })).toBeNull();
    expect(bridge.DownloadGameVersion).not.toHaveBeenCalled();
  });

  it('installs behind the overlay with the install progress, then refreshes the launcher state', async () => {
    vi.useFakeTimers();
    try {
      let finish!: (value: null) => void;
      bridge.DownloadGameVersion.mockReturnValue(new Promise((resolve) => (finish = resolve)));
      render(<ChangelogPage />);
      await act(() => vi.advanceTimersByTimeAsync(0));
      fireEvent.click(screen.getByRole('button', { name: 'Install this version v1.9.0' }));
      fireEvent.click(
        within(screen.getByRole('dialog', { name: 'Install version 1.9.0?' })).getByRole('button', {
          name: 'Install this version',
        }),
      );
      expect(bridge.DownloadGameVersion).toHaveBeenCalledWith('v1.9.0');
      expect(overlay()).not.toBeNull();

      act(() => emit('install:download-progress', { stage: 'extracting', percent: 40 }));
      expect(overlay()).toHaveTextContent('EXTRACTING');
      expect(overlay()).toHaveTextContent('40%');
      expect(launcher.refresh).not.toHaveBeenCalled();

      await act(async () => finish(null));
      await act(() => vi.advanceTimersByTimeAsync(600));
      expect(overlay()).toBeNull();
      expect(launcher.refresh).toHaveBeenCalledTimes(1);
      expect(screen.queryByRole('alert')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows the back end's refusal as it came, and in French asks in French", async () => {
    vi.useFakeTimers();
    try {
      const refusal = 'not enough disk space: 18.0 MB needed, 2.1 MB free on /home/player/Game';
      bridge.DownloadGameVersion.mockRejectedValue(refusal);
      render(<ChangelogPage />);
      await act(() => vi.advanceTimersByTimeAsync(0));
      fireEvent.click(screen.getByRole('button', { name: 'Install this version v1.9.0' }));
      fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Install this version' }));
      await act(() => vi.advanceTimersByTimeAsync(600));
      expect(screen.getByRole('alert')).toHaveTextContent(refusal);
      expect(launcher.refresh).not.toHaveBeenCalled();

      await act(async () => changeLanguage('fr'));
      // A new request takes the last failure away.
      fireEvent.click(screen.getByRole('button', { name: 'Installer cette version v1.9.0' }));
      expect(screen.queryByRole('alert')).toBeNull();
      expect(screen.getByRole('dialog', { name: 'Installer la version 1.9.0 ?' })).toHaveTextContent(
        'Vos sauvegardes sont conservées.',
      );
    } finally {
      vi.useRealTimers();
    }
  });
});
