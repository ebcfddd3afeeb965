// The credits roster: the document built into the front end, and the display records the
// Settings page shows. Nothing here is fetched.
import document from './roster.json';

export type TeamGroup = 'team' | 'contributor';

/** One person as the roster document writes them. */
export interface RosterRecord {
  id: string;
  name: string;
  /** File name of a built-in credit picture; may be empty. */
  image: string;
  roles_id: string[];
  group: TeamGroup;
  /** Link kind to address, in display order; an empty address is not shown. */
  socials: Record<string, string>;
}

/** One person as the cards show them: `image` is the picture's address, or empty. */
export interface TeamMember {
  id: string;
  name: string;
  image: string;
  rolesId: string[];
  group: TeamGroup;
  socials: Record<string, string>;
}

export interface SocialLink {
  kind: string;
  url: string;
}

/** The credit pictures built into the front end, by path. */
const BUILT_IN_PICTURES: Record<string, string> = import.meta.glob('../../assets/avatars/*.{png,webp}', {
  eager: true,
  import: 'default',
});

export const ROSTER: readonly RosterRecord[] = document.teams as RosterRecord[];

/** The address of the first picture whose path ends with "/" and the file name; empty when none. */
export function resolvePicture(image: string, pictures: Record<string, string>): string {
  if (!image) return '';
  const suffix = `/${image}`;
  const path = Object.keys(pictures).find((candidate) => candidate.endsWith(suffix));
  return path === undefined ? '' : pictures[path];
}

export function toTeamMembers(
  records: readonly RosterRecord[],
  pictures: Record<string, string> = BUILT_IN_PICTURES,
): TeamMember[] {
  return records.map((record) => ({
    id: record.id,
    name: record.name,
    image: resolvePicture(record.image, pictures),
    rolesId: [...record.roles_id],
    group: record.group,
    socials: { ...record.socials },
  }));
}

/** Every credited person in roster order; the Settings page filters them by group. */
export function teamMembers(): TeamMember[] {
  return toTeamMembers(ROSTER);
}

/** The links worth a button: those with an address, in the record's order. */
export function socialLinks(member: Pick<TeamMember, 'socials'>): SocialLink[] {
  return Object.entries(member.socials ?? {})
    .filter(([, url]) => typeof url === 'string' && url !== '')
    .map(([kind, url]) => ({ kind, url }));
}
