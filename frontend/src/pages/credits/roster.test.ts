import i18next from 'i18next';
import { describe, expect, it } from 'vitest';
import { ROSTER, resolvePicture, socialLinks, teamMembers, toTeamMembers, type RosterRecord } from './roster';

describe('resolvePicture', () => {
  const pictures = {
    '../../assets/avatars/old-nova.png': '/a/old-nova.png',
    '../../assets/avatars/nova.png': '/a/nova.png',
    '../../assets/other/nova.png': '/b/nova.png',
  };
  it.each([
    ['the file whose path ends with a slash and the name', 'nova.png', '/a/nova.png'],
    ['no partial file-name match', 'ova.png', ''],
    ['nothing for an unknown file', 'ghost.webp', ''],
    ['nothing for an empty name', '', ''],
  ])('gives %s', (_case, image, address) => {
    expect(resolvePicture(image, pictures)).toBe(address);
  });
});

describe('display records', () => {
  it('renames the fields, resolves the picture and copies roles and links', () => {
    const record: RosterRecord = {
      id: 'a',
      name: 'Ada Test',
      image: 'a.png',
      roles_id: ['dev', 'pixel_artist'],
      group: 'contributor',
      socials: { github: 'https://example.org/a' },
    };
    const [member] = toTeamMembers([record], { '/x/a.png': '/built/a.png' });
    expect(member).toEqual({
      id: 'a',
      name: 'Ada Test',
      image: '/built/a.png',
      rolesId: ['dev', 'pixel_artist'],
      group: 'contributor',
      socials: { github: 'https://example.org/a' },
    });
  });

  it('keeps links with an address, in the record order', () => {
    expect(socialLinks({ socials: { x: 'https://x.example/a', github: '', website: 'https://a.example' } })).toEqual([
      { kind: 'x', url: 'https://x.example/a' },
      { kind: 'website', url: 'https://a.example' },
    ]);
    expect(socialLinks({ socials: {} })).toEqual([]);
  });
});

describe('shipped roster', () => {
  const members = teamMembers();

  it('lists the team before the contributors, with unique ids', () => {
    expect(members.map((member) => member.group)).toEqual([...Array(6).fill('team'), ...Array(5).fill('contributor')]);
    expect(new Set(members.map((member) => member.id)).size).toBe(members.length);
  });

  it('finds a built-in picture for every person', () => {
    const missing = members.filter((member) => member.image === '').map((member) => member.id);
    expect(missing).toEqual([]);
  });

  it('names every role in all three languages', () => {
    const roles = new Set(ROSTER.flatMap((record) => record.roles_id));
    for (const language of ['en', 'fr', 'it']) {
      for (const role of roles) {
        expect(
          i18next.exists(`settings.about.roles.${role}`, { lng: language, fallbackLng: false }),
          `${language} ${role}`,
        ).toBe(true);
      }
    }
  });
});
