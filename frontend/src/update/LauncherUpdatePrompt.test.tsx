import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LauncherUpdateProgress } from '../bridge/app';
import type { LauncherState } from '../bridge/LauncherStateProvider';
import { changeLanguage } from '../i18n/setup';
import { LauncherUpdatePrompt } from './LauncherUpdatePrompt';

const backend = vi.hoisted(() => ({ UpdateLauncher: vi.fn<() => Promise<null>>() }));
const events = vi.hoisted(() => ({ handlers: new Map<string, Set<(...data: unknown[]) => void>>() }));
const launcher = vi.hoisted(() => ({ state: {} as Partial<LauncherState> }));

vi.mock('../bridge/app', () => backend);
// Events are caught below the page's payload check, which stays real.
vi.mock('../bridge/runtime', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  subscribe: (await import('../bridge/eventStub')).subscribeInto(events.handlers),
}));
vi.mock('../bridge/LauncherStateProvider', () => ({ useLauncherState: () => launcher.state }));

function progress(stage: LauncherUpdateProgress['stage'], percent: number) {
  act(() => events.handlers.get('launcher:update-progress')?.forEach((handler) => handler({ stage, percent })));
}

const AVAILABLE = {
  launcherOnline: true,
  launcherUpdateAvailable: true,
  launcherLatestVersion: '1.1.0',
  launcherCanUpdateItself: true,
};
const NONE = { ...AVAILABLE, launcherUpdateAvailable: false, launcherLatestVersion: '1.0.4' };

/** Deferred answer of UpdateLauncher, settled by the test. */
function pendingUpdate() {
  let resolve: (value: null) => void = () => {};
  let reject: (reason: unknown) => void = () => {};
  backend.UpdateLauncher.mockImplementation(
    () =>
      new Promise<null>((ok, fail) => {
        resolve = ok;
        reject = fail;
      }),
  );
  return {
    /** Fails the update and lets the overlay's shortest time pass. */
    fail: async (reason: unknown) => {
      await act(async () => reject(reason));
      await act(() => vi.advanceTimersByTimeAsync(600));
    },
    reject: (reason: unknown) => act(async () => reject(reason)),
    succeed: () => act(async () => resolve(null)),
  };
}

function mount(state: Partial<LauncherState>) {
  launcher.state = state;
  const view = render(<LauncherUpdatePrompt />);
  return {
    ...view,
    /** A change of the launcher state draws the prompt again. */
    update(next: Partial<LauncherState>) {
      launcher.state = next;
      view.rerender(<LauncherUpdatePrompt />);
    },
  };
}

const titleButton = () => screen.queryByRole('button', { name: 'Update' });
const notice = () => document.body.querySelector('.launcher-update-alert');
const overlay = () => document.body.querySelector('.launcher-update-overlay');
const barLabel = () => document.body.querySelector('.hud-progress__head span')?.textContent;
const barValue = () => document.body.querySelector('.hud-progress__value')?.textContent;

beforeEach(() => {
  localStorage.clear();
  events.handlers.clear();
  vi.useFakeTimers();
  backend.UpdateLauncher.mockImplementation(() => new Promise<null>(() => {}));
});

afterEach(async () => {
  // Unmount first, so the language reset below draws nothing outside act().
  cleanup();
  vi.useRealTimers();
  vi.clearAllMocks();
  await changeLanguage('en');
});

describe('automatic updates off', () => {
  it('shows the notice for 5 s and keeps the title-bar button', () => {
    mount(AVAILABLE);
    expect(notice()).toHaveTextContent('UPDATE AVAILABLE');
    expect(notice()).toHaveTextContent('A new launcher version (1.1.0) is available.');
    expect(notice()?.querySelector('.hud-alert--warn')).not.toBeNull();
    expect(notice()?.querySelector('button')).toBeNull();
    // Drawn into the body, not into the title bar.
    expect(notice()?.parentElement).toBe(document.body);

    const button = titleButton();
    expect(button).toHaveClass('hud-btn--warn', 'hud-btn--icon');
    expect(button?.closest('.titlebar-update-btn')).not.toBeNull();

    act(() => vi.advanceTimersByTime(4999));
    expect(notice()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(notice()).toBeNull();
    expect(titleButton()).not.toBeNull();
    expect(backend.UpdateLauncher).not.toHaveBeenCalled();
  });

  it('announces once per page: a later change of the state shows no second notice', () => {
    const view = mount(AVAILABLE);
    act(() => vi.advanceTimersByTime(5000));
    view.update({ ...AVAILABLE, launcherOnline: false });
    view.update(AVAILABLE);
    expect(notice()).toBeNull();
    expect(titleButton()).not.toBeNull();
  });

  it('waits for the launcher check: nothing before it, the notice once it reports an update', () => {
    const view = mount(NONE);
    expect(notice()).toBeNull();
    expect(titleButton()).toBeNull();
    view.update(AVAILABLE);
    expect(notice()).not.toBeNull();
  });

  it('a click during the notice removes it at once and shows the overlay at "DOWNLOADING" 0 %', () => {
    mount(AVAILABLE);
    fireEvent.click(titleButton()!);
    expect(notice()).toBeNull();
    expect(overlay()).not.toBeNull();
    expect(barLabel()).toBe('DOWNLOADING');
    expect(barValue()).toBe('0%');
    expect(backend.UpdateLauncher).toHaveBeenCalledTimes(1);
    // The cancelled notice timer must not disturb the update.
    act(() => vi.advanceTimersByTime(6000));
    expect(overlay()).not.toBeNull();
  });
});

describe('automatic updates on', () => {
  it.each([
    ['exact "true"', 'true', true],
    ['capitalised', 'True', false],
    ['the digit one', '1', false],
  ])('flag %s', (_label, stored, automatic) => {
    localStorage.setItem('quorvalix.autoUpdate', stored);
    mount(AVAILABLE);
    if (automatic) {
      expect(notice()).toBeNull();
      expect(titleButton()).toBeNull();
      expect(overlay()).not.toBeNull();
      expect(barLabel()).toBe('DOWNLOADING');
      expect(backend.UpdateLauncher).toHaveBeenCalledTimes(1);
    } else {
      expect(notice()).not.toBeNull();
      expect(overlay()).toBeNull();
      expect(backend.UpdateLauncher).not.toHaveBeenCalled();
    }
  });

  it('turned on while the button shows: the button goes at the next drawing and nothing starts', () => {
    const view = mount(AVAILABLE);
    act(() => vi.advanceTimersByTime(5000));
    localStorage.setItem('quorvalix.autoUpdate', 'true');
    view.update({ ...AVAILABLE });
    expect(titleButton()).toBeNull();
    expect(overlay()).toBeNull();
    expect(backend.UpdateLauncher).not.toHaveBeenCalled();
  });

  it('an install this user cannot replace: no automatic attempt, the notice and the button, a click shows why', async () => {
    localStorage.setItem('quorvalix.autoUpdate', 'true');
    const refused =
      'cannot update the launcher at /usr/bin/quorvalix-launcher: this user may not change its folder /usr/bin';
    const view = mount({ ...AVAILABLE, launcherCanUpdateItself: false });
    expect(backend.UpdateLauncher).not.toHaveBeenCalled();
    expect(overlay()).toBeNull();
    expect(notice()).toHaveTextContent('A new launcher version (1.1.0) is available.');
    act(() => vi.advanceTimersByTime(5000));
    // Later drawings (a check read again) start nothing either.
    view.update({ ...AVAILABLE, launcherCanUpdateItself: false });
    expect(backend.UpdateLauncher).not.toHaveBeenCalled();

    const update = pendingUpdate();
    fireEvent.click(titleButton()!);
    await update.fail(refused);
    expect(document.body.querySelector('.launcher-update-error')).toHaveTextContent(refused);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(titleButton()).not.toBeNull();
    expect(backend.UpdateLauncher).toHaveBeenCalledTimes(1);
  });

  it('Escape closes a failure as Cancel does, and the focus goes back to the title-bar button', async () => {
    mount(AVAILABLE);
    const update = pendingUpdate();
    titleButton()!.focus();
    fireEvent.click(titleButton()!, { detail: 0 }); // Enter
    await update.fail('download failed: HTTP 502');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(overlay()).toBeNull();
    expect(document.activeElement).toBe(titleButton());
    expect(backend.UpdateLauncher).toHaveBeenCalledTimes(1);
  });

  it('after a failed automatic update: no title-bar button and no new automatic attempt until a reload', async () => {
    localStorage.setItem('quorvalix.autoUpdate', 'true');
    const refused = 'download failed: HTTP 502';
    const update = pendingUpdate();
    const view = mount(AVAILABLE);
    await update.fail(refused);
    expect(document.body.querySelector('.launcher-update-error')).toHaveTextContent(refused);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(overlay()).toBeNull();
    expect(titleButton()).toBeNull();
    // Later drawings (the feed lost and found again) bring back neither.
    view.update({ ...AVAILABLE, launcherOnline: false });
    view.update({ ...AVAILABLE });
    expect(overlay()).toBeNull();
    expect(titleButton()).toBeNull();
    expect(backend.UpdateLauncher).toHaveBeenCalledTimes(1);
  });
});

describe('while updating', () => {
  it('follows the progress records: downloading percentages, then installing at 100', () => {
    mount(AVAILABLE);
    fireEvent.click(titleButton()!);
    progress('downloading', 37);
    expect([barLabel(), barValue()]).toEqual(['DOWNLOADING', '37%']);
    progress('installing', 100);
    expect([barLabel(), barValue()]).toEqual(['INSTALLING', '100%']);
    // No way out of the overlay while the update runs.
    expect(document.body.querySelector('.launcher-update-box button')).toBeNull();
  });

  it('drops records that arrive before the update starts', () => {
    mount(AVAILABLE);
    progress('installing', 100);
    fireEvent.click(titleButton()!);
    expect([barLabel(), barValue()]).toEqual(['DOWNLOADING', '0%']);
  });
});

describe('failure', () => {
  it.each([
    ['no downloadable launcher update found'],
    ['update signature verification failed — refusing to install'],
    ['fetch update signature: HTTP 404'],
  ])('shows "%s" unchanged with a cancel button that returns to the title-bar button', async (message) => {
    const update = pendingUpdate();
    mount(AVAILABLE);
    fireEvent.click(titleButton()!);
    await update.fail(message);

    const error = document.body.querySelector('.launcher-update-overlay .launcher-update-error');
    expect(error?.textContent).toBe(message);
    expect(document.body.querySelector('.hud-progress')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(overlay()).toBeNull();
    expect(titleButton()).not.toBeNull();

    // A new attempt from the button.
    fireEvent.click(titleButton()!);
    expect(backend.UpdateLauncher).toHaveBeenCalledTimes(2);
    expect(barLabel()).toBe('DOWNLOADING');
  });

  it('keeps the error when late progress records of the failed attempt arrive', async () => {
    const update = pendingUpdate();
    mount(AVAILABLE);
    fireEvent.click(titleButton()!);
    progress('downloading', 80);
    await update.fail('download failed: HTTP 500');
    progress('downloading', 90);
    progress('installing', 100);
    expect(document.body.querySelector('.launcher-update-error')).toHaveTextContent('download failed: HTTP 500');
    expect(document.body.querySelector('.hud-progress')).toBeNull();
  });

  it('a double click starts one update', () => {
    mount(AVAILABLE);
    const button = titleButton()!;
    fireEvent.click(button);
    fireEvent.click(button);
    expect(backend.UpdateLauncher).toHaveBeenCalledTimes(1);
  });
});

describe('the overlay holds the window', () => {
  it('a quick failure keeps the progress up for 600 ms, then shows the error', async () => {
    const update = pendingUpdate();
    mount(AVAILABLE);
    fireEvent.click(titleButton()!);
    await act(() => vi.advanceTimersByTimeAsync(100));
    await update.reject('no downloadable launcher update found');
    await act(() => vi.advanceTimersByTimeAsync(499));
    expect(barLabel()).toBe('DOWNLOADING');
    expect(document.body.querySelector('.launcher-update-error')).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(document.body.querySelector('.launcher-update-error')).toHaveTextContent(
      'no downloadable launcher update found',
    );
  });

  it('stays up once the back end has handed over, until the application quits', async () => {
    const update = pendingUpdate();
    mount(AVAILABLE);
    fireEvent.click(titleButton()!);
    progress('installing', 100);
    await update.succeed();
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(overlay()).not.toBeNull();
    expect([barLabel(), barValue()]).toEqual(['INSTALLING', '100%']);
  });

  it('holds the keyboard: no key reaches the page while updating, and only the cancel button after a failure', async () => {
    const seen = vi.fn();
    window.addEventListener('keydown', seen);
    try {
      const outside = document.createElement('button');
      document.body.append(outside);
      outside.focus();
      localStorage.setItem('quorvalix.autoUpdate', 'true');
      const update = pendingUpdate();
      mount(AVAILABLE);
      // Focus left behind the overlay would still answer Enter.
      expect(document.activeElement).not.toBe(outside);
      for (const key of ['F5', 'Tab', 'Enter', 'Escape']) {
        expect(fireEvent.keyDown(document.activeElement ?? document.body, { key })).toBe(false);
      }
      expect(seen).not.toHaveBeenCalled();

      await update.fail('download failed: HTTP 502');
      const cancel = screen.getByRole('button', { name: 'Cancel' });
      expect(document.activeElement).toBe(cancel);
      fireEvent.keyDown(cancel, { key: 'Tab' });
      expect(document.activeElement).toBe(cancel);
      fireEvent.keyDown(cancel, { key: 'F5' });
      fireEvent.keyDown(outside, { key: 'Enter' });
      expect(seen).not.toHaveBeenCalled();

      fireEvent.click(cancel);
      fireEvent.keyDown(document.body, { key: 'F5' });
      expect(seen).toHaveBeenCalledTimes(1);
      outside.remove();
    } finally {
      window.removeEventListener('keydown', seen);
    }
  });
});

describe('launcher check offline or nothing to do', () => {
  it.each([
    ['offline', { launcherOnline: false, launcherUpdateAvailable: false, launcherLatestVersion: null }],
    ['up to date', NONE],
  ])('%s: shows nothing at all', (_label, state) => {
    localStorage.setItem('quorvalix.autoUpdate', 'false');
    const view = mount(state);
    expect(view.container).toBeEmptyDOMElement();
    expect(notice()).toBeNull();
    expect(overlay()).toBeNull();
  });
});

it('switches the notice text when the language changes', async () => {
  mount(AVAILABLE);
  await act(async () => {
    await changeLanguage('fr');
  });
  expect(notice()).toHaveTextContent('MISE À JOUR DISPONIBLE');
  expect(notice()).toHaveTextContent('Une nouvelle version du launcher (1.1.0) est disponible.');
});

it('cancels its progress subscription when removed', () => {
  const view = mount(NONE);
  expect(events.handlers.get('launcher:update-progress')?.size).toBe(1);
  view.unmount();
  expect(events.handlers.get('launcher:update-progress')?.size).toBe(0);
});
