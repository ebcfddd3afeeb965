import Markdown from 'react-markdown';
import remarkGfm from 'remark-gfm';

const PLUGINS = [remarkGfm];

/**
 * Release notes as GitHub-flavoured Markdown. Raw HTML stays visible as text, and addresses
 * with schemes other than http(s), irc(s), mailto and xmpp are emptied (the renderer's default
 * address filter), so notes cannot run script or open other handlers.
 */
export function ReleaseNotes({ body }: { body: string }) {
  return (
    <div className="changelog-entry-body">
      <Markdown remarkPlugins={PLUGINS}>{body}</Markdown>
    </div>
  );
}
