import { User } from 'lucide-react';
import type { TeamMember } from './roster';
import './credits.css';

export interface TeamGridProps {
  members?: readonly TeamMember[];
  onSelect?: (member: TeamMember) => void;
}

/** One card per person, in the order given; a card hands its person to `onSelect`. */
export function TeamGrid({ members = [], onSelect }: TeamGridProps) {
  return (
    <div className="settings-team">
      {members.map((member) => (
        <button key={member.id} type="button" className="settings-team-card" onClick={() => onSelect?.(member)}>
          {member.image ? (
            <img className="settings-team-card__avatar" src={member.image} alt={member.name} draggable={false} />
          ) : (
            <span className="settings-team-card__avatar settings-team-card__avatar--placeholder">
              <User size={22} aria-hidden="true" />
            </span>
          )}
          <span className="settings-team-card__name">{member.name}</span>
        </button>
      ))}
    </div>
  );
}
