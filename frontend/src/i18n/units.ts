// Sizes and rates as the page shows them: decimal units (1 MB = 1,000,000 bytes, as the back end
// and the command line count them), the number written the language's way, the unit's symbol from
// the catalogue (French writes octets: Mo).
import type { TFunction } from 'i18next';

const UNITS = ['B', 'kB', 'MB', 'GB', 'TB'] as const;
export type ByteUnit = (typeof UNITS)[number];

/** "3.4 MB" in English, "3,4 Mo" in French; one decimal beyond bytes, a no-break space before the unit. */
export function formatBytes(bytes: number, t: TFunction, language: string): string {
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1000 && unit < UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  const digits = unit === 0 ? 0 : 1;
  const number = new Intl.NumberFormat(language, {
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
  }).format(value);
  return `${number}\u00a0${t(`units.${UNITS[unit]}`)}`;
}

/** The symbol of megabytes per second in the language: "MB/s", "Mo/s". */
export function megabytesPerSecond(t: TFunction): string {
  return `${t('units.MB')}/s`;
}
