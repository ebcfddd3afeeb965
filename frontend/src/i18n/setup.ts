import i18next, { type i18n } from 'i18next';
import LanguageDetector from 'i18next-browser-languagedetector';
import { initReactI18next } from 'react-i18next';
import { en } from './catalogue/en';
import { fr } from './catalogue/fr';
import { it } from './catalogue/it';
import { FALLBACK_LANGUAGE, LANGUAGES, isLanguage, type Language } from './languages';
import { catalogueRule } from './plural';
import { STORAGE_KEYS, readStored, writeStored } from '../bridge/storage';

const SHELL_DETECTOR = 'systemLanguages';
const STORED_DETECTOR = 'storedChoice';

/**
 * Sets up the localisation layer once, before the first drawing. Candidates are the stored
 * choice, then `preferred` (the system's languages in order); i18next takes the first exact
 * code, then the first whose language part is supported, then English, and stores the result.
 */
export async function initLocalisation(preferred: readonly string[], instance: i18n = i18next): Promise<i18n> {
  const detector = new LanguageDetector();
  detector.addDetector({ name: SHELL_DETECTOR, lookup: () => [...preferred] });
  // The stock local-storage detector lets a failing write escape; storage may refuse it.
  detector.addDetector({
    name: STORED_DETECTOR,
    lookup: () => readStored(STORAGE_KEYS.language) ?? undefined,
    cacheUserLanguage: (code: string) => void writeStored(STORAGE_KEYS.language, code),
  });

  await instance
    .use(detector)
    .use(initReactI18next)
    .init({
      resources: { en: { translation: en }, fr: { translation: fr }, it: { translation: it } },
      supportedLngs: [...LANGUAGES],
      fallbackLng: FALLBACK_LANGUAGE,
      detection: {
        order: [STORED_DETECTOR, SHELL_DETECTOR],
        caches: [STORED_DETECTOR],
      },
      // Texts are always rendered as plain text, so values are never escaped for markup.
      interpolation: { escapeValue: false },
      react: { useSuspense: false },
    });

  // Every lookup goes through the same resolver object, so replacing its rule is enough.
  const resolver = instance.services.pluralResolver as { getRule: (code: string) => unknown };
  resolver.getRule = (code: string) => catalogueRule(code);
  // The document says its language, so that a screen reader reads it with the right voice.
  const markDocument = () => {
    document.documentElement.lang = currentLanguage(instance);
  };
  instance.on('languageChanged', markDocument);
  markDocument();
  return instance;
}

/** The resolved code of the current language. */
export function currentLanguage(instance: i18n = i18next): Language {
  const code = instance.resolvedLanguage ?? instance.language;
  return isLanguage(code) ? code : FALLBACK_LANGUAGE;
}

/** Switches every shown text to `code` and stores the choice. */
export async function changeLanguage(code: Language, instance: i18n = i18next): Promise<void> {
  await instance.changeLanguage(code);
}
