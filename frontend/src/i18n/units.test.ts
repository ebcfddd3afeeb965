import i18next, { type TFunction } from 'i18next';
import { beforeAll, describe, expect, it } from 'vitest';
import { en } from './catalogue/en';
import { fr } from './catalogue/fr';
import { it as italian } from './catalogue/it';
import { formatBytes, megabytesPerSecond } from './units';

const translators: Record<string, TFunction> = {};

beforeAll(async () => {
  for (const [language, catalogue] of [
    ['en', en],
    ['fr', fr],
    ['it', italian],
  ] as const) {
    const instance = i18next.createInstance();
    await instance.init({ lng: language, resources: { [language]: { translation: catalogue } } });
    translators[language] = instance.t;
  }
});

describe('formatBytes', () => {
  // Decimal units, as the back end and the command line count them; a no-break space before the unit.
  it.each([
    ['en', 0, '0 B'],
    ['en', 999, '999 B'],
    ['en', 1_000, '1.0 kB'],
    ['en', 3_456_789, '3.5 MB'],
    ['en', 999_949_999, '999.9 MB'],
    ['en', 5_000_000_000, '5.0 GB'],
    ['en', 12_345_000_000_000, '12.3 TB'],
    ['en', -1, '0 B'],
    ['fr', 3_456_789, '3,5 Mo'],
    ['fr', 512, '512 o'],
    ['fr', 2_000_000_000, '2,0 Go'],
    ['it', 3_456_789, '3,5 MB'],
  ])('%s: %d bytes are %s', (language, bytes, text) => {
    expect(formatBytes(bytes, translators[language], language)).toBe(text.replace(' ', '\u00a0'));
  });

  it('names megabytes per second in each language', () => {
    expect(['en', 'fr', 'it'].map((language) => megabytesPerSecond(translators[language]))).toEqual([
      'MB/s',
      'Mo/s',
      'MB/s',
    ]);
  });
});
