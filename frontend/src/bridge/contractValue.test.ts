import { describe, expect, it } from 'vitest';
import { contractValue } from './contractValue';

describe('a record checked against its contract', () => {
  it.each([
    [
      'a download record',
      'DownloadProgress',
      { stage: 'extracting', percent: 40 },
      { stage: 'extracting', percent: 40 },
    ],
    [
      'extra members are left out',
      'DownloadProgress',
      { stage: 'done', percent: 100, bytes: 9 },
      { stage: 'done', percent: 100 },
    ],
    ['a stage the record does not name', 'DownloadProgress', { stage: 'verifying', percent: 5 }, null],
    ['a percent sent as text', 'DownloadProgress', { stage: 'downloading', percent: '40' }, null],
    ['a missing member', 'MigrationProgress', { current: 1, total: 3, percent: 33 }, null],
    [
      'a move record',
      'MigrationProgress',
      { current: 1, total: 3, percent: 33, file: 'Saves/slot1.sav' },
      { current: 1, total: 3, percent: 33, file: 'Saves/slot1.sav' },
    ],
    [
      'an optional member absent',
      'GameVersionCheck',
      { currentVersion: '1.0.0', latestVersion: '1.0.0', updateAvailable: false },
      { currentVersion: '1.0.0', latestVersion: '1.0.0', updateAvailable: false },
    ],
    [
      'an optional member of another type',
      'GameVersionCheck',
      { currentVersion: '1.0.0', latestVersion: '1.1.0', updateAvailable: true, downloadUrl: 7 },
      null,
    ],
    ['no object at all', 'DownloadProgress', 'garbage', null],
    ['a list instead', 'DownloadProgress', [], null],
    ['null', 'DownloadProgress', null, null],
  ] as const)('%s', (_name, record, payload, expected) => {
    expect(contractValue(payload, record)).toEqual(expected ?? undefined);
  });

  const WINE = { kind: 'wine', path: '/usr/bin/wine', name: 'Wine 9.0' };
  const LAYERS = { needed: true, choice: '', automatic: '/usr/bin/wine', detected: [WINE], problem: '' };

  it.each([
    ['a full answer', LAYERS, LAYERS],
    [
      'extra members are left out, in held records too',
      { ...LAYERS, version: 2, detected: [{ ...WINE, arch: 'x86_64' }] },
      LAYERS,
    ],
    [
      'a held record of an unknown kind is left out of its list',
      { ...LAYERS, detected: [{ ...WINE, kind: 'crossover' }, WINE, 'junk'] },
      LAYERS,
    ],
    ['needed sent as text', { ...LAYERS, needed: 'true' }, null],
    ['no list of detected layers', { ...LAYERS, detected: undefined }, null],
    ['a missing problem', { needed: false, choice: '', automatic: '', detected: [] }, null],
  ])('%s', (_name, answer, expected) => {
    expect(contractValue(answer, 'CompatibilityLayers')).toEqual(expected ?? undefined);
  });
});

describe('a value checked against a contract type', () => {
  it.each([
    ['text', 'C:\\Games', 'string', 'C:\\Games'],
    ['a number for text', 3, 'string', undefined],
    ['null where nothing is returned', null, 'null', null],
    ['a value where nothing is returned', 'ok', 'null', undefined],
    ['a list of texts', ['GPU 0', 'GPU 1'], 'string[]', ['GPU 0', 'GPU 1']],
    ['one item of another type fails a list of texts', ['GPU 0', 1], 'string[]', undefined],
    ['options by name', { lang: 'fr', scale: '2' }, 'Record<string, string>', { lang: 'fr', scale: '2' }],
    ['an option that is not text', { lang: 'fr', scale: 2 }, 'Record<string, string>', undefined],
    ['a type the page does not know', { a: 1 }, 'Unheard', undefined],
  ])('%s', (_name, value, type, expected) => {
    expect(contractValue(value, type)).toEqual(expected);
  });
});
