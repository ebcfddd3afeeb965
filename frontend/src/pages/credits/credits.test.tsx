import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TeamMember } from './roster';
import { TeamGrid } from './TeamGrid';
import { TeamMemberModal } from './TeamMemberModal';

const shell = vi.hoisted(() => ({ openInBrowser: vi.fn((_url: string) => Promise.resolve(null)) }));
vi.mock('../../bridge/shell', () => shell);

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

function member(extra: Partial<TeamMember> = {}): TeamMember {
  return {
    id: 'vexa',
    name: 'Vexa Morrow',
    image: '/avatars/vexa.png',
    rolesId: ['creator_dev'],
    group: 'team',
    socials: {},
    ...extra,
  };
}

describe('TeamGrid', () => {
  it('shows one card per person in order and hands the clicked one to the callback', () => {
    const onSelect = vi.fn();
    const people = [member(), member({ id: 'dorin', name: 'Dorin Kael', image: '' })];
    const { container } = render(<TeamGrid members={people} onSelect={onSelect} />);
    const cards = [...container.querySelectorAll('.settings-team > .settings-team-card')];
    expect(cards.map((card) => card.querySelector('.settings-team-card__name')?.textContent)).toEqual([
      'Vexa Morrow',
      'Dorin Kael',
    ]);
    expect(within(cards[0] as HTMLElement).getByRole('img', { name: 'Vexa Morrow' })).toHaveAttribute(
      'src',
      '/avatars/vexa.png',
    );
    fireEvent.click(cards[1]);
    expect(onSelect).toHaveBeenCalledWith(people[1]);
  });

  it('draws the placeholder circle with a person icon when there is no picture', () => {
    const { container } = render(<TeamGrid members={[member({ image: '' })]} onSelect={() => {}} />);
    const avatar = container.querySelector('.settings-team-card__avatar')!;
    expect(avatar).toHaveClass('settings-team-card__avatar--placeholder');
    expect(avatar.querySelector('svg')).not.toBeNull();
    expect(container.querySelector('img')).toBeNull();
  });
});

describe('TeamMemberModal', () => {
  const dialog = () => screen.getByRole('dialog', { name: 'Vexa Morrow' });

  it('shows nothing without a person', () => {
    render(<TeamMemberModal member={null} onClose={() => {}} />);
    expect(document.querySelector('.hud-modal-backdrop')).toBeNull();
  });

  it('shows eyebrow, picture and the role texts joined with " · "', () => {
    render(<TeamMemberModal member={member({ rolesId: ['creator_dev', 'pixel_artist'] })} onClose={() => {}} />);
    expect(dialog().querySelector('.hud-modal__eyebrow')).toHaveTextContent('// FICHE_MEMBRE');
    expect(dialog().querySelector('.team-member-modal__roles')).toHaveTextContent(
      /^Dev & Creator of Quorvalix · Pixel Artist$/,
    );
    expect(within(dialog()).getByRole('img', { name: 'Vexa Morrow' })).toHaveClass('team-member-modal__avatar');
  });

  it('uses the placeholder circle without a picture', () => {
    render(<TeamMemberModal member={member({ image: '' })} onClose={() => {}} />);
    const avatar = dialog().querySelector('.team-member-modal__avatar')!;
    expect(avatar).toHaveClass('team-member-modal__avatar--placeholder');
    expect(avatar.querySelector('svg')).not.toBeNull();
  });

  it.each([
    ['no links', {}],
    ['only empty addresses', { x: '', github: '' }],
  ])('has no links row with %s', (_case, socials) => {
    render(<TeamMemberModal member={member({ socials })} onClose={() => {}} />);
    expect(dialog().querySelector('.team-member-modal__socials')).toBeNull();
  });

  it('shows one button per link in order, the globe for kinds without a mark, and opens the address', async () => {
    shell.openInBrowser.mockRejectedValueOnce('no browser');
    render(
      <TeamMemberModal
        member={member({
          socials: {
            x: 'https://x.example/v',
            github: '',
            twitter: 'https://t.example/v',
            mastodon: 'https://m.example/@v',
            website: 'https://v.example',
          },
        })}
        onClose={() => {}}
      />,
    );
    const buttons = [...dialog().querySelectorAll('.team-member-modal__socials > .team-member-modal__social')];
    expect(
      buttons.map((button) => [
        button.getAttribute('aria-label'),
        button.querySelector('svg')?.getAttribute('data-icon'),
      ]),
    ).toEqual([
      // Named from the catalogue; a kind it does not know keeps its own name.
      ['X (Twitter)', 'x'],
      ['X (Twitter)', 'twitter'],
      ['mastodon', 'globe'],
      ['Website', 'globe'],
    ]);
    // The same mark serves both names of the short-message service.
    expect(buttons[0].querySelector('path')?.getAttribute('d')).toBe(
      buttons[1].querySelector('path')?.getAttribute('d'),
    );

    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'X (Twitter)' })[0]));
    fireEvent.click(screen.getByRole('button', { name: 'mastodon' }));
    expect(shell.openInBrowser.mock.calls).toEqual([['https://x.example/v'], ['https://m.example/@v']]);
  });

  it('closes through its button and Escape', () => {
    const onClose = vi.fn();
    render(<TeamMemberModal member={member()} onClose={onClose} />);
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
