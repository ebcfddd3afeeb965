import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { releaseExcerpt, releaseTitle } from './releaseText';

// Release bodies as the feed sends them: Markdown-ish lines, with the marks, white space and
// characters outside the basic plane that the excerpt rules must cope with.
const piece = fc.oneof(
  fc.string(),
  fc.string({ unit: 'grapheme' }),
  fc.constantFrom('#', '## ', '**', '*', '`', '[', '](', ')', '- ', '\t', '\r', '\n', '\u00a0', '\u2028', '😀', '…'),
);
const body = fc.array(piece, { maxLength: 40 }).map((parts) => parts.join(''));

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

describe('releaseExcerpt on any body', () => {
  it('is one trimmed line of single spaces, at most 160 characters and an ellipsis', () => {
    fc.assert(
      fc.property(body, (text) => {
        const excerpt = releaseExcerpt(text);
        expect(excerpt).toBe(excerpt.trim());
        expect(excerpt).not.toMatch(/[\n\r\u2028\u2029]|\s\s/);
        const chars = Array.from(excerpt);
        if (excerpt.endsWith('…') && chars.length > 160) {
          expect(chars.length).toBe(161);
          expect(chars[159]).not.toMatch(/\s/);
        } else {
          expect(chars.length).toBeLessThanOrEqual(160);
        }
      }),
      { numRuns: 2000 },
    );
  });

  it('never splits a character made of two UTF-16 units', () => {
    fc.assert(
      fc.property(fc.string({ unit: 'grapheme', minLength: 150, maxLength: 400 }), (text) => {
        const excerpt = releaseExcerpt(text);
        expect(excerpt).not.toMatch(LONE_SURROGATE);
      }),
      { numRuns: 500 },
    );
  });

  it('keeps plain words of a short body as they are', () => {
    const word = fc.stringMatching(/^[A-Za-z0-9]{1,12}$/);
    fc.assert(
      fc.property(fc.array(word, { minLength: 1, maxLength: 10 }), (words) => {
        expect(releaseExcerpt(words.join('  \n '))).toBe(words.join(' '));
      }),
    );
  });
});

describe('releaseTitle on any release', () => {
  it('is the name, else a heading without its marks, else the tag; never empty with a tag', () => {
    fc.assert(
      fc.property(fc.string(), body, fc.string({ minLength: 1 }), (name, text, tag) => {
        const title = releaseTitle({ name, body: text, tag_name: tag });
        if (name) {
          expect(title).toBe(name);
          return;
        }
        expect(title).not.toBe('');
        if (title !== tag) {
          // A heading's text: its line held it after hashes and white space.
          expect(title).toBe(title.trim());
          const line = text
            .split('\n')
            .map((l) => l.trim())
            .find((l) => /^#{1,6}\s/.test(l));
          expect(line?.endsWith(title)).toBe(true);
        }
      }),
      { numRuns: 2000 },
    );
  });
});
