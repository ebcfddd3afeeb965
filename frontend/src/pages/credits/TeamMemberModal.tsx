import { User } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { openInBrowser } from '../../bridge/shell';
import { HudModal } from '../../hud';
import { socialLinks, type TeamMember } from './roster';
import { SocialIcon } from './SocialIcon';
import './credits.css';

export interface TeamMemberModalProps {
  member: TeamMember | null;
  onClose: () => void;
}

/** The member card: picture, roles and links of one person; nothing without a person. */
export function TeamMemberModal({ member, onClose }: TeamMemberModalProps) {
  const { t } = useTranslation();
  if (!member) return null;
  const links = socialLinks(member);
  const roles = member.rolesId.map((id) => t(`settings.about.roles.${id}`)).join(' · ');

  return (
    <HudModal open variant="close" eyebrow="// FICHE_MEMBRE" title={member.name} onClose={onClose}>
      <div className="team-member-modal">
        <div className="team-member-modal__identity">
          {member.image ? (
            <img className="team-member-modal__avatar" src={member.image} alt={member.name} draggable={false} />
          ) : (
            <span className="team-member-modal__avatar team-member-modal__avatar--placeholder">
              <User size={26} aria-hidden="true" />
            </span>
          )}
          <p className="team-member-modal__roles">{roles}</p>
        </div>
        {links.length > 0 && (
          <div className="team-member-modal__socials">
            {links.map((link) => (
              <button
                key={link.kind}
                type="button"
                className="hud-icon-btn team-member-modal__social"
                aria-label={t(`labels.links.${link.kind}`, { defaultValue: link.kind })}
                // A browser that cannot be started leaves the card as it is.
                onClick={() => void openInBrowser(link.url).catch(() => {})}
              >
                <SocialIcon kind={link.kind} />
              </button>
            ))}
          </div>
        )}
      </div>
    </HudModal>
  );
}
