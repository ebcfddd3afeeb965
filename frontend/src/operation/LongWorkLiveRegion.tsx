import { longWorkAnnouncer, useAnnouncement, type Announcer } from './announcer';

/**
 * The page's one polite live region for long work. Each announcement is a new node, so words said
 * again (a second check with the same result) are read again.
 */
export function LongWorkLiveRegion({ announcer = longWorkAnnouncer }: { announcer?: Announcer }) {
  const said = useAnnouncement(announcer);
  return (
    <div className="sr-only long-work-live" role="status" aria-live="polite" aria-atomic="true">
      {said && <span key={said.serial}>{said.text}</span>}
    </div>
  );
}
