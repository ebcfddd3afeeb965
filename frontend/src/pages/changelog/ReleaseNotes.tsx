import type { ComponentPropsWithoutRef, MouseEvent } from 'react';
import Markdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';

const PLUGINS = [remarkGfm];
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;

/**
 * Whether following `href` would load another document into the launcher's own window: an
 * emptied address reloads the front end and a relative one resolves against it. Anchors within
 * the notes (footnotes) only scroll.
 */
export function leadsIntoLauncher(href: string | undefined): boolean {
  if (!href) return true;
  return !href.startsWith('#') && !SCHEME.test(href);
}

function NoteLink({ node: _node, href, onClick, ...rest }: ComponentPropsWithoutRef<'a'> & { node?: unknown }) {
  const stay = (event: MouseEvent<HTMLAnchorElement>) => {
    if (leadsIntoLauncher(href)) event.preventDefault();
    onClick?.(event);
  };
  return <a href={href} onClick={stay} {...rest} />;
}

// An image whose address was emptied gets none at all: an empty one would point at the page itself.
function NoteImage({ node: _node, src, ...rest }: ComponentPropsWithoutRef<'img'> & { node?: unknown }) {
  return <img src={src || undefined} {...rest} />;
}

const COMPONENTS: Components = { a: NoteLink, img: NoteImage };

/**
 * Release notes as GitHub-flavoured Markdown. Raw HTML stays visible as text, and addresses
 * with schemes other than http(s), irc(s), mailto and xmpp are emptied (the renderer's default
 * address filter), so notes cannot run script or open other handlers.
 */
export function ReleaseNotes({ body }: { body: string }) {
  return (
    <div className="changelog-entry-body">
      <Markdown remarkPlugins={PLUGINS} components={COMPONENTS}>
        {body}
      </Markdown>
    </div>
  );
}
