import { describe, expect, it } from 'vitest';
import {
  DOWNLOAD_PROGRESS,
  MIGRATION_PROGRESS,
  compatibilityLayersRecord,
  errorText,
  progressRecord,
  settle,
} from './records';

describe('progressRecord', () => {
  it.each([
    [
      'a download record',
      { stage: 'extracting', percent: 40 },
      DOWNLOAD_PROGRESS,
      { stage: 'extracting', percent: 40 },
    ],
    [
      'extra members are left out',
      { stage: 'done', percent: 100, bytes: 9 },
      DOWNLOAD_PROGRESS,
      { stage: 'done', percent: 100 },
    ],
    ['a percent sent as text', { stage: 'downloading', percent: '40' }, DOWNLOAD_PROGRESS, null],
    ['a missing member', { current: 1, total: 3, percent: 33 }, MIGRATION_PROGRESS, null],
    [
      'a move record',
      { current: 1, total: 3, percent: 33, file: 'Saves/slot1.sav' },
      MIGRATION_PROGRESS,
      { current: 1, total: 3, percent: 33, file: 'Saves/slot1.sav' },
    ],
    ['no object at all', 'garbage', DOWNLOAD_PROGRESS, null],
    ['null', null, DOWNLOAD_PROGRESS, null],
  ] as const)('%s', (_name, payload, shape, expected) => {
    expect(progressRecord(payload, shape as never)).toEqual(expected);
  });
});

describe('compatibilityLayersRecord', () => {
  const WINE = { kind: 'wine', path: '/usr/bin/wine', name: 'Wine 9.0' };
  const LAYERS = { needed: true, choice: '', automatic: '/usr/bin/wine', detected: [WINE], problem: '' };

  it.each([
    ['a full answer', LAYERS, LAYERS],
    ['extra members are left out', { ...LAYERS, version: 2, detected: [{ ...WINE, arch: 'x86_64' }] }, LAYERS],
    [
      'a detected layer of an unknown kind, or without a path, is left out',
      { ...LAYERS, detected: [{ ...WINE, kind: 'crossover' }, { ...WINE, path: '' }, WINE, 'junk'] },
      LAYERS,
    ],
    ['needed sent as text', { ...LAYERS, needed: 'true' }, null],
    ['no list of detected layers', { ...LAYERS, detected: undefined }, null],
    ['a missing problem', { needed: false, choice: '', automatic: '', detected: [] }, null],
    ['no object at all', 'garbage', null],
    ['null', null, null],
  ])('%s', (_name, answer, expected) => {
    expect(compatibilityLayersRecord(answer)).toEqual(expected);
  });
});

describe('failure texts', () => {
  it.each([
    ['the back end text, unchanged', 'download failed: HTTP 404', 'download failed: HTTP 404'],
    ['an Error', new Error('bridge gone'), 'bridge gone'],
    ['anything else', 42, '42'],
  ])('%s', (_name, reason, text) => {
    expect(errorText(reason)).toBe(text);
  });

  it('settle turns a synchronous throw into a failure like a rejection', async () => {
    expect(
      await settle(() => {
        throw new Error('no bridge');
      }),
    ).toEqual({ ok: false, error: 'no bridge' });
    expect(await settle(() => Promise.reject('refused'))).toEqual({ ok: false, error: 'refused' });
    expect(await settle(() => Promise.resolve('C:\\Games'))).toEqual({ ok: true, value: 'C:\\Games' });
  });
});
