import { act, render, renderHook, screen } from '@testing-library/react';
import { useTranslation } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage } from '../i18n/setup';
import { useGameFilesCheck } from '../pages/settings/useGameFilesCheck';
import { ANNOUNCE_EVERY_MS, createAnnouncer, type Announcer } from './announcer';
import { LongWorkLiveRegion } from './LongWorkLiveRegion';
import { installTexts } from './longWorkTexts';
import { useBlockingOperation } from './useBlockingOperation';

const bridge = vi.hoisted(() => ({
  handlers: new Map<string, Set<(payload: unknown) => void>>(),
  app: { VerifyGameFiles: vi.fn(), RepairGameFiles: vi.fn() },
}));
vi.mock('../bridge/app', () => bridge.app);
// Events are caught below the page's payload check, which stays real.
vi.mock('../bridge/runtime', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  subscribe: (await import('../bridge/eventStub')).subscribeInto(bridge.handlers),
}));

const emit = (name: string, payload: unknown) =>
  act(() => bridge.handlers.get(name)?.forEach((handler) => handler(payload)));
const pass = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
/** What the live region says now. */
const said = () => screen.getByRole('status').textContent;

beforeEach(() => vi.useFakeTimers());
afterEach(async () => {
  vi.useRealTimers();
  bridge.handlers.clear();
  await changeLanguage('en');
});

describe('the announcer on its own', () => {
  it('says progress at most once every 10 s and the end at once', () => {
    let now = 50_000;
    const announcer = createAnnouncer(() => now);
    const heard: string[] = [];
    announcer.subscribe(() => heard.push(announcer.current()!.text));
    // [time, kind, words, what has been said after it]
    const steps: Array<[number, 'progress' | 'end', string, string[]]> = [
      [0, 'progress', 'Download 0%', ['Download 0%']], // the first is said at once
      [1_000, 'progress', 'Download 10%', ['Download 0%']],
      [9_999, 'progress', 'Download 60%', ['Download 0%']],
      [10_000, 'progress', 'Download 61%', ['Download 0%', 'Download 61%']],
      [10_500, 'progress', 'Unpack 0%', ['Download 0%', 'Download 61%']],
      [11_000, 'end', 'Installed.', ['Download 0%', 'Download 61%', 'Installed.']], // 1 s after the last
      [12_000, 'progress', 'Check 0%', ['Download 0%', 'Download 61%', 'Installed.']], // the end keeps its turn
      [21_000, 'progress', 'Check 50%', ['Download 0%', 'Download 61%', 'Installed.', 'Check 50%']],
    ];
    for (const [at, kind, words, expected] of steps) {
      now = 50_000 + at;
      announcer[kind](words);
      expect(heard, `${kind} "${words}" at ${at} ms`).toEqual(expected);
    }
  });

  it('says the same words again as a new announcement at the end, but not as progress', () => {
    let now = 0;
    const announcer = createAnnouncer(() => now);
    announcer.end('Checked: 2 files are damaged.');
    const first = announcer.current()!.serial;
    now = ANNOUNCE_EVERY_MS;
    announcer.end('Checked: 2 files are damaged.');
    expect(announcer.current()!.serial).toBe(first + 1);
    now = 3 * ANNOUNCE_EVERY_MS;
    announcer.progress('Checked: 2 files are damaged.');
    expect(announcer.current()!.serial).toBe(first + 1);
  });
});

function Install({ announcer, work }: { announcer: Announcer; work: () => Promise<unknown> }) {
  const { t } = useTranslation();
  const install = useBlockingOperation('install:download-progress', installTexts(t), announcer);
  return (
    <>
      <button type="button" onClick={() => void install.run(work)}>
        go
      </button>
      <LongWorkLiveRegion announcer={announcer} />
    </>
  );
}

describe('long work told to the live region', () => {
  let hoursLater = 0;
  const later = <T,>(ms: number, settle: (resolve: (value: T) => void, reject: (reason: unknown) => void) => void) =>
    new Promise<T>((resolve, reject) => setTimeout(() => settle(resolve, reject), ms));

  it('an install: its start at once, its progress 10 s apart, its end at once, in the current language', async () => {
    const announcer = createAnnouncer();
    render(<Install announcer={announcer} work={() => later(25_000, (resolve) => resolve(null))} />);
    expect(said()).toBe('');
    await act(async () => screen.getByRole('button', { name: 'go' }).click());
    expect(said()).toBe('Downloading the game: 0%');

    await pass(1_000);
    emit('install:download-progress', { stage: 'downloading', percent: 12.7 });
    expect(said()).toBe('Downloading the game: 0%');
    await pass(9_000);
    emit('install:download-progress', { stage: 'extracting', percent: 40 });
    expect(said()).toBe('Unpacking the game: 40%');

    await act(() => changeLanguage('fr'));
    await pass(10_000);
    emit('install:download-progress', { stage: 'extracting', percent: 90 });
    expect(said()).toBe('Extraction du jeu : 90 %');
    await pass(4_999);
    expect(said()).toBe('Extraction du jeu : 90 %');
    await pass(1);
    expect(said()).toBe('Le jeu est installé.');
  });

  it('a failed install says so as its overlay goes, without waiting for its turn', async () => {
    const announcer = createAnnouncer();
    render(<Install announcer={announcer} work={() => later(100, (_, reject) => reject('HTTP 404'))} />);
    await act(async () => screen.getByRole('button', { name: 'go' }).click());
    await pass(599);
    expect(said()).toBe('Downloading the game: 0%');
    await pass(1);
    expect(said()).toBe('The game install failed.');
  });

  it.each([
    [
      'a check',
      'VerifyGameFiles' as const,
      'verify' as const,
      { checked: 3, missing: ['a'], changed: ['b'], hasManifest: true },
      'Checking the game files: 0%',
      'The check is finished: 2 files are damaged.',
    ],
    [
      'a repair',
      'RepairGameFiles' as const,
      'repair' as const,
      { checked: 3, missing: [], changed: [], hasManifest: true },
      'Repairing the game files: 0%',
      'The repair is finished: All 3 files are intact.',
    ],
  ])('%s of the game files ends with what it found', async (_name, call, action, report, start, end) => {
    bridge.app[call].mockImplementation(() => later(2_000, (resolve) => resolve(report)));
    const { result } = renderHook(() => useGameFilesCheck());
    render(<LongWorkLiveRegion />);
    // The page's own announcer outlives each case; its clock starts afresh with each case's fake one.
    vi.setSystemTime(Date.now() + ++hoursLater * 3_600_000);
    await act(async () => void result.current[action]());
    expect(said()).toBe(start);
    await pass(2_000);
    expect(said()).toBe(end);
  });
});
