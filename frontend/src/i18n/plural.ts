// The catalogue has only "_one" and "_other" texts. Intl.PluralRules answers "many" for large
// counts in French and Italian, which would miss both keys, so the choice is made here instead.

export type PluralCategory = 'one' | 'other';

export function pluralCategory(language: string, count: number): PluralCategory {
  const base = language.split('-')[0].toLowerCase();
  if (base === 'fr') return count === 0 || count === 1 ? 'one' : 'other';
  return count === 1 ? 'one' : 'other';
}

/** A stand-in for Intl.PluralRules limited to the two categories the catalogue knows. */
export function catalogueRule(language: string) {
  return {
    select: (count: number): PluralCategory => pluralCategory(language, count),
    resolvedOptions: () => ({ pluralCategories: ['one', 'other'] as PluralCategory[] }),
  };
}
