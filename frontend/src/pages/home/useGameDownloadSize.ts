import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { GetGameDownloadSize, type GameDownloadSize } from '../../bridge/app';
import { settle } from '../../bridge/settle';
import { formatBytes } from '../../i18n/units';

/** The newest game's sizes as the page writes them; null while unknown. */
export interface DownloadSizeTexts {
  version: string;
  download: string;
  needed: string;
}

/** The answer of GetGameDownloadSize when it gives a size, else null. */
export function downloadSizeRecord(value: unknown): GameDownloadSize | null {
  if (typeof value !== 'object' || value === null) return null;
  const { version, downloadBytes, neededBytes } = value as Record<string, unknown>;
  if (typeof version !== 'string' || typeof downloadBytes !== 'number' || typeof neededBytes !== 'number') return null;
  if (downloadBytes < 0 || neededBytes < 0) return null;
  return { version, downloadBytes, neededBytes };
}

/**
 * What installing the newest game downloads and needs on disk, asked again whenever `key` changes
 * (the offer changed) while `wanted`; nothing is asked while nothing is offered.
 */
export function useGameDownloadSize(wanted: boolean, key: string): DownloadSizeTexts | null {
  const { t, i18n } = useTranslation();
  const [size, setSize] = useState<GameDownloadSize | null>(null);

  useEffect(() => {
    if (!wanted) return;
    let live = true;
    void settle(() => GetGameDownloadSize()).then((answer) => {
      if (live) setSize(answer.ok ? downloadSizeRecord(answer.value) : null);
    });
    return () => {
      live = false;
    };
  }, [wanted, key]);

  if (!wanted || size === null) return null;
  const language = i18n.resolvedLanguage ?? i18n.language;
  return {
    version: size.version,
    download: formatBytes(size.downloadBytes, t, language),
    needed: formatBytes(size.neededBytes, t, language),
  };
}
