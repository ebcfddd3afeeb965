import { Globe } from 'lucide-react';
import { siDiscord, siGithub, siGoogledrive, siInstagram, siTiktok, siX, type SimpleIcon } from 'simple-icons';
import { BrandIcon } from '../../chrome/icons';

const MARKS: Record<string, SimpleIcon> = {
  github: siGithub,
  discord: siDiscord,
  x: siX,
  twitter: siX,
  instagram: siInstagram,
  tiktok: siTiktok,
  googledrive: siGoogledrive,
};

/** The mark of a link kind; a website, or any kind we have no mark for, gets the globe. */
export function SocialIcon({ kind, size = 16 }: { kind: string; size?: number }) {
  const mark = Object.hasOwn(MARKS, kind) ? MARKS[kind] : undefined;
  if (mark) return <BrandIcon icon={mark} size={size} data-icon={kind} />;
  return <Globe size={size} aria-hidden="true" data-icon="globe" />;
}
