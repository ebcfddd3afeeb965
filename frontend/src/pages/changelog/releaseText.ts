// How a release reads on a card: its title, a short plain-text excerpt and its date.
import type { Release } from '../../bridge/app';

/** A Markdown heading line: one to six "#" and white space; the rest is the heading's text. */
const HEADING = /^#{1,6}\s+/;
const EXCERPT_LIMIT = 160;

function trimmedLines(body: string): string[] {
  return body.split('\n').map((line) => line.trim());
}

/** The release's name, else the text of the body's first heading, else its tag. */
export function releaseTitle(release: Pick<Release, 'name' | 'body' | 'tag_name'>): string {
  if (release.name) return release.name;
  const heading = trimmedLines(release.body ?? '').find((line) => HEADING.test(line));
  if (heading !== undefined) return heading.replace(HEADING, '');
  return release.tag_name ?? '';
}

/** The body as one line of plain text without headings or Markdown marks, at most 160 characters. */
export function releaseExcerpt(body: string | null | undefined): string {
  if (!body) return '';
  let text = trimmedLines(body)
    .filter((line) => line !== '' && !HEADING.test(line))
    .join(' ');
  text = text
    .replace(/\*\*(.+?)\*\*/g, '$1')
    .replace(/\*(.+?)\*/g, '$1')
    .replace(/`(.+?)`/g, '$1')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/^[-*]\s+/, '')
    .trim()
    .replace(/\s+/g, ' ');
  // Counted in characters, not UTF-16 units, so a cut never splits an emoji.
  const chars = Array.from(text);
  if (chars.length <= EXCERPT_LIMIT) return text;
  return `${chars.slice(0, EXCERPT_LIMIT).join('').trimEnd()}…`;
}

/**
 * The publication date in the language's long form ("March 5, 2026", "5 mars 2026"), in the
 * player's time zone. Unreadable times, and the zero time that stands for a missing one, give
 * an empty text rather than a made-up date.
 */
export function releaseDate(publishedAt: string | null | undefined, language: string): string {
  if (!publishedAt) return '';
  const time = new Date(publishedAt);
  if (Number.isNaN(time.getTime()) || time.getUTCFullYear() <= 1) return '';
  return new Intl.DateTimeFormat(language, { year: 'numeric', month: 'long', day: 'numeric' }).format(time);
}

export type GroupLabelKey = 'changelog.groupLatest' | 'changelog.groupPrevious' | 'changelog.groupEarlier';

/** The label heading the group at `position`; only the first three groups have one. */
export function groupLabelKey(position: number): GroupLabelKey | null {
  switch (position) {
    case 0:
      return 'changelog.groupLatest';
    case 1:
      return 'changelog.groupPrevious';
    case 2:
      return 'changelog.groupEarlier';
    default:
      return null;
  }
}
