export const LANGUAGES = ['en', 'fr', 'it'] as const;
export type Language = (typeof LANGUAGES)[number];
export const FALLBACK_LANGUAGE: Language = 'en';

export function isLanguage(code: unknown): code is Language {
  return typeof code === 'string' && (LANGUAGES as readonly string[]).includes(code);
}

/**
 * The system's preferred languages: the shell's full list when it gave one (the web view shows
 * the page only the first), else the view's list, then its single current language.
 */
export function systemLanguages(
  fromShell: readonly unknown[] | undefined,
  view: { languages?: readonly string[]; language?: string },
): string[] {
  const list = fromShell && fromShell.length > 0 ? fromShell : (view.languages ?? []);
  const codes = list.filter((code): code is string => typeof code === 'string' && code !== '');
  if (view.language && !codes.includes(view.language)) codes.push(view.language);
  return codes;
}
