import { cleanup, fireEvent, render } from '@testing-library/react';
import fc from 'fast-check';
import { afterEach, describe, expect, it } from 'vitest';
import { ReleaseNotes, leadsIntoLauncher } from './ReleaseNotes';

// Addresses a release's notes may carry: every scheme spelling trick, relative forms, fragments,
// entities and white space inside the scheme.
const address = fc.oneof(
  fc.webUrl(),
  fc.string(),
  fc
    .tuple(
      fc.constantFrom('', ' ', '\t', '&#x20;', '%20'),
      fc.constantFrom(
        'javascript',
        'JaVaScRiPt',
        'java\tscript',
        'jav&#x61;script',
        'data',
        'file',
        'app',
        'vbscript',
        'http',
        'HTTPS',
        'mailto',
        'xmpp',
        'irc',
        'blob',
        'about',
        'x-y.z+w',
        '',
        '/',
        '.',
        '#',
        '//',
      ),
      fc.constantFrom(':', '&#58;', '&colon;', '%3a', '/:', '?:', '#:'),
      fc.string({ maxLength: 12 }),
    )
    .map((parts) => parts.join('')),
);
const SAFE_SCHEMES = new Set(['http', 'https', 'irc', 'ircs', 'mailto', 'xmpp']);
const LINK_FORMS = [
  (url: string) => `[x](${url})`,
  (url: string) => `[x](<${url}>)`,
  (url: string) => `<${url}>`,
  (url: string) => `[x][r]\n\n[r]: ${url}`,
  (url: string) => `![x](${url})`,
];

describe('links in release notes', () => {
  afterEach(cleanup);

  it('carry only web, mail and chat schemes, and never load a document into the window', () => {
    fc.assert(
      fc.property(address, fc.nat(LINK_FORMS.length - 1), (url, form) => {
        const { container } = render(<ReleaseNotes body={LINK_FORMS[form](url)} />);
        for (const element of container.querySelectorAll('[href], [src]')) {
          const target = element.getAttribute('href') ?? element.getAttribute('src') ?? '';
          // As a browser reads it: tabs and line ends inside are dropped, spaces around trimmed.
          const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(target.replace(/[\t\n\r]/g, '').trim());
          if (scheme) expect(SAFE_SCHEMES.has(scheme[1].toLowerCase()), target).toBe(true);
        }
        for (const link of container.querySelectorAll('a')) {
          const href = link.getAttribute('href') ?? undefined;
          let prevented: boolean | null = null;
          const record = (event: Event) => {
            prevented = event.defaultPrevented;
            event.preventDefault(); // the test document itself never navigates
          };
          document.addEventListener('click', record);
          fireEvent.click(link);
          document.removeEventListener('click', record);
          expect(prevented, href).toBe(leadsIntoLauncher(href));
          if (!href || (!href.startsWith('#') && !/^[a-z][a-z0-9+.-]*:/i.test(href))) {
            expect(prevented, href).toBe(true);
          }
        }
        cleanup();
      }),
      { numRuns: 200 },
    );
  }, 120_000);
});
