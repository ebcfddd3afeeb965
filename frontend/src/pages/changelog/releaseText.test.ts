import { describe, expect, it } from 'vitest';
import { groupLabelKey, releaseDate, releaseExcerpt, releaseTitle } from './releaseText';

describe('releaseTitle', () => {
  it.each([
    ['the name when set', { name: 'Spring update', body: '## Hotfix', tag_name: 'v1.2.0' }, 'Spring update'],
    [
      'the first heading of the body',
      { name: '', body: 'intro\n  ## Hotfix  \n# Later', tag_name: 'v1.2.1' },
      'Hotfix',
    ],
    ['a six-hash heading', { name: '', body: '###### Deep\tdive', tag_name: 'v1' }, 'Deep\tdive'],
    ['the tag without a heading line', { name: '', body: 'Fixed things.\n- more', tag_name: 'v1.2.2' }, 'v1.2.2'],
    ['the tag when hashes lack a following space', { name: '', body: '#tag\n##', tag_name: 'v3' }, 'v3'],
    ['the tag when seven hashes open the line', { name: '', body: '####### too deep', tag_name: 'v4' }, 'v4'],
    ['the tag for a null body', { name: '', body: null as unknown as string, tag_name: 'v5' }, 'v5'],
  ])('takes %s', (_case, release, title) => {
    expect(releaseTitle(release)).toBe(title);
  });
});

describe('releaseExcerpt', () => {
  const paragraph = 'abcdefghi '.repeat(30); // 300 characters, every tenth a space
  it.each([
    ['empty body', '', ''],
    ['missing body', null, ''],
    ['headings and blank lines only', '# Title\n\n## Sub\n   \n###### x\n', ''],
    [
      'a list line with bold, code and a link',
      '- Added **rockets** and `warp` see [the notes](https://example.org/n)',
      'Added rockets and warp see the notes',
    ],
    [
      'lines joined with single spaces, headings dropped',
      '# v2\nFirst line   \n\n  second\tline\n## More\nthird',
      'First line second line third',
    ],
    ['single asterisks', 'an *italic* word', 'an italic word'],
    ['a leading asterisk marker', '*   plain item', 'plain item'],
    ['a hyphen that does not start the text', 'Range 1 - 2\n- item', 'Range 1 - 2 - item'],
    ['a lone asterisk pair kept when empty', 'a ** b', 'a ** b'],
  ])('%s', (_case, body, excerpt) => {
    expect(releaseExcerpt(body)).toBe(excerpt);
  });

  it('cuts a long paragraph at 160 characters, trims the end and adds an ellipsis', () => {
    const excerpt = releaseExcerpt(paragraph);
    // The 160th character is a space, which the trim removes.
    expect(excerpt).toBe(`${paragraph.slice(0, 159)}…`);
    expect(releaseExcerpt(paragraph.slice(0, 160))).toBe(paragraph.slice(0, 159));
  });

  it('counts characters, so a cut never splits an emoji', () => {
    const excerpt = releaseExcerpt('🚀'.repeat(200));
    expect(excerpt).toBe(`${'🚀'.repeat(160)}…`);
  });
});

describe('releaseDate', () => {
  const noon = '2026-03-05T12:00:00Z';
  it.each([
    ['en', 'March 5, 2026'],
    ['fr', '5 mars 2026'],
    ['it', '5 marzo 2026'],
  ])('writes the long form in %s', (language, text) => {
    expect(releaseDate(noon, language)).toBe(text);
  });

  it.each([['not a time'], [''], ['0001-01-01T00:00:00Z']])('gives no date for %j', (value) => {
    expect(releaseDate(value, 'en')).toBe('');
  });
});

describe('groupLabelKey', () => {
  it('labels the first three positions only', () => {
    expect([0, 1, 2, 3, 9].map(groupLabelKey)).toEqual([
      'changelog.groupLatest',
      'changelog.groupPrevious',
      'changelog.groupEarlier',
      null,
      null,
    ]);
  });
});
