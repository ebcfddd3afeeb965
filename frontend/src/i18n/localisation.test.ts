import i18next, { type i18n } from 'i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { en } from './catalogue/en';
import { fr } from './catalogue/fr';
import { it as italian } from './catalogue/it';
import { systemLanguages } from './languages';
import { pluralCategory } from './plural';
import { changeLanguage, currentLanguage, initLocalisation } from './setup';

const KEY = 'quorvalix.language';

/** Every dotted key of a tree; a list counts as one leaf. */
function keysOf(tree: object, prefix = ''): string[] {
  return Object.entries(tree).flatMap(([name, value]) =>
    value && typeof value === 'object' && !Array.isArray(value)
      ? keysOf(value, `${prefix}${name}.`)
      : [`${prefix}${name}`],
  );
}

async function fresh(preferred: string[]): Promise<i18n> {
  return initLocalisation(preferred, i18next.createInstance());
}

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('catalogue', () => {
  it('holds the same keys in the three languages', () => {
    const english = keysOf(en).sort();
    expect(keysOf(fr).sort()).toEqual(english);
    expect(keysOf(italian).sort()).toEqual(english);
  });

  it('has four taglines and five about paragraphs in each language, none empty', () => {
    for (const tree of [en, fr, italian]) {
      expect(tree.home.taglines).toHaveLength(4);
      expect(tree.settings.about.paragraphs).toHaveLength(5);
      expect(keysOf(tree).every((key) => key !== '')).toBe(true);
    }
  });

  it('uses only the placeholders the catalogue defines, the same in every language', () => {
    const placeholders = (tree: object) =>
      Object.fromEntries(
        keysOf(tree).map((key) => {
          const value = key.split('.').reduce<any>((node, part) => node[part], tree);
          return [key, JSON.stringify(value).match(/\{\{\w+\}\}/g) ?? []];
        }),
      );
    const english = placeholders(en);
    expect(placeholders(fr)).toEqual(english);
    expect(placeholders(italian)).toEqual(english);
    expect(new Set(Object.values(english).flat())).toEqual(
      new Set([
        '{{count}}',
        '{{version}}',
        '{{path}}',
        '{{error}}',
        '{{download}}',
        '{{needed}}',
        '{{step}}',
        '{{percent}}',
        '{{result}}',
      ]),
    );
  });
});

describe('start-up choice', () => {
  it.each([
    ['fr-CA then en-US', null, ['fr-CA', 'en-US'], 'fr'],
    ['German only', null, ['de-DE', 'de'], 'en'],
    ['stored Italian over a French system', 'it', ['fr-FR', 'fr'], 'it'],
    ['an exact code later in the list over an earlier regional one', null, ['it-CH', 'fr'], 'fr'],
    ['a regional code when no exact one is listed', null, ['de', 'it-CH', 'en-GB'], 'it'],
    ['nothing at all', null, [], 'en'],
    ['an unusable stored value', 'klingon', ['it'], 'it'],
  ])('%s', async (_label, stored, preferred, expected) => {
    if (stored) localStorage.setItem(KEY, stored);
    const instance = await fresh(preferred);
    expect(currentLanguage(instance)).toBe(expected);
    expect(localStorage.getItem(KEY)).toBe(expected);
  });

  it('follows the system each time when storage refuses writes', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const instance = await fresh(['it']);
    expect(currentLanguage(instance)).toBe('it');
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it.each([
    ['the shell list over the view', ['fr-CA', 'it'], { languages: ['it'], language: 'it' }, ['fr-CA', 'it']],
    ['the view outside the launcher', undefined, { languages: ['de', 'en'], language: 'de' }, ['de', 'en']],
    ['the current language last', [], { languages: [], language: 'it-IT' }, ['it-IT']],
  ])('system languages: %s', (_label, shell, view, expected) => {
    expect(systemLanguages(shell, view)).toEqual(expected);
  });
});

describe('texts', () => {
  it.each([
    ['en', 0, '0 players online'],
    ['en', 1, '1 player online'],
    ['en', 2, '2 players online'],
    ['en', 1_000_000, '1000000 players online'],
    ['fr', 0, '0 joueur en ligne'],
    ['fr', 1, '1 joueur en ligne'],
    ['fr', 2, '2 joueurs en ligne'],
    ['fr', 1_000_000, '1000000 joueurs en ligne'],
    ['it', 0, '0 giocatori online'],
    ['it', 1, '1 giocatore online'],
    ['it', 2, '2 giocatori online'],
    ['it', 1_000_000, '1000000 giocatori online'],
  ])('%s plural for %d', async (language, count, expected) => {
    const instance = await fresh([language]);
    expect(instance.t('common.onlinePlayers', { count })).toBe(expected);
  });

  it('classes counts by the catalogue rule', () => {
    expect(['en', 'fr', 'it', 'fr-CA'].map((code) => [0, 1, 2].map((n) => pluralCategory(code, n)))).toEqual([
      ['other', 'one', 'other'],
      ['one', 'one', 'other'],
      ['other', 'one', 'other'],
      ['one', 'one', 'other'],
    ]);
  });

  it('fills placeholders without escaping markup', async () => {
    const instance = await fresh(['fr']);
    expect(instance.t('settings.game.installPathMoveError', { error: 'open <C:\\a&b>: denied' })).toBe(
      'Échec du déplacement : open <C:\\a&b>: denied',
    );
    expect(instance.t('home.launcherUpdate.available', { version: '1.2.0' })).toBe(
      'Une nouvelle version du launcher (1.2.0) est disponible.',
    );
  });

  it('returns list keys whole and falls back to the key for unknown run-time keys', async () => {
    const instance = await fresh(['it']);
    expect(instance.t('home.taglines', { returnObjects: true })).toEqual(italian.home.taglines);
    expect(instance.t('install.unknownStage')).toBe('install.unknownStage');
  });

  it('changes language without a reload and stores the choice', async () => {
    const instance = await fresh(['en']);
    await changeLanguage('fr', instance);
    expect(currentLanguage(instance)).toBe('fr');
    expect(instance.t('common.offline')).toBe('Hors ligne');
    expect(localStorage.getItem(KEY)).toBe('fr');
  });
});
