import { afterEach, expect, it, vi } from 'vitest';
import { STORAGE_KEYS, readBestScore, readFlag, writeFlag } from './storage';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

it.each([
  ['true', true],
  ['TRUE', false],
  ['True', false],
  ['1', false],
  ['', false],
  [' true', false],
  [null, false],
])('flag stored as %j reads %s', (stored, expected) => {
  if (stored !== null) localStorage.setItem(STORAGE_KEYS.autoUpdate, stored);
  expect(readFlag(STORAGE_KEYS.autoUpdate)).toBe(expected);
});

it('writes flags as the texts "true" and "false"', () => {
  writeFlag(STORAGE_KEYS.multiInstance, true);
  expect(localStorage.getItem('quorvalix.multiInstance')).toBe('true');
  writeFlag(STORAGE_KEYS.multiInstance, false);
  expect(localStorage.getItem('quorvalix.multiInstance')).toBe('false');
});

it.each([
  ['1234', 1234],
  ['abc', 0],
  ['12abc', 0],
  ['', 0],
  [null, 0],
])('best score stored as %j reads %d', (stored, expected) => {
  if (stored !== null) localStorage.setItem('easterEggRunner.bestScore', stored);
  expect(readBestScore()).toBe(expected);
});

it('reads as off and writes nothing when storage refuses access', () => {
  vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
    throw new Error('SecurityError');
  });
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
    throw new Error('SecurityError');
  });
  expect(readFlag(STORAGE_KEYS.autoUpdate)).toBe(false);
  expect(readBestScore()).toBe(0);
  expect(writeFlag(STORAGE_KEYS.autoUpdate, true)).toBe(false);
});
