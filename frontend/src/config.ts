// Build settings handed to Vite as VITE_* variables; empty or unreadable values fall back here.

export type SocialKey = 'discord' | 'instagram' | 'x' | 'tiktok' | 'googledrive';

/** Order in which the sidebar shows the community links. */
export const SOCIAL_KEYS: readonly SocialKey[] = ['discord', 'instagram', 'x', 'tiktok', 'googledrive'];

const DEFAULT_SOCIAL_LINKS: Record<SocialKey, string> = {
  discord: 'https://discord.gg/quorvalix',
  instagram: 'https://www.instagram.com/quorvalix/',
  x: 'https://x.com/quorvalix',
  tiktok: 'https://www.tiktok.com/@quorvalix',
  googledrive: 'https://drive.google.com/drive/folders/quorvalix',
};

function text(value: unknown, fallback: string): string {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

/** Keeps the defaults for every key the given JSON object does not set to a non-empty text. */
export function parseSocialLinks(raw: unknown): Record<SocialKey, string> {
  const links = { ...DEFAULT_SOCIAL_LINKS };
  if (typeof raw !== 'string' || raw.trim() === '') return links;
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return links;
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return links;
  for (const key of SOCIAL_KEYS) {
    const value = (parsed as Record<string, unknown>)[key];
    if (typeof value === 'string' && value.trim() !== '') links[key] = value.trim();
  }
  return links;
}

const env = import.meta.env;

export const config = {
  presenceEndpoint: text(env.VITE_PRESENCE_ENDPOINT, 'presence.quorvalix.net'),
  presenceScheme: text(env.VITE_PRESENCE_SCHEME, 'wss'),
  socialLinks: parseSocialLinks(env.VITE_SOCIAL_LINKS),
  gameReleaseRepo: text(env.VITE_GAME_RELEASE_REPO, 'quorvalix/quorvalix-game'),
  launcherReleaseRepo: text(env.VITE_LAUNCHER_RELEASE_REPO, 'quorvalix/quorvalix-launcher'),
} as const;
