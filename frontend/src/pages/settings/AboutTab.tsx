import { useTranslation } from 'react-i18next';
import { TeamGrid } from '../credits/TeamGrid';
import type { TeamMember } from '../credits/roster';

/** Names the desktop framework, the interface library and the back end's language of this edition. */
export const TECHNOLOGIES = 'WebKitGTK · React · C++';

export interface AboutTabProps {
  platform: string | null;
  launcherVersion: string | null;
  launcherLatestVersion: string | null;
  members: readonly TeamMember[];
  onSelectMember: (member: TeamMember) => void;
}

function listOf(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];
}

export function AboutTab({ platform, launcherVersion, launcherLatestVersion, members, onSelectMember }: AboutTabProps) {
  const { t } = useTranslation();
  const paragraphs = listOf(t('settings.about.paragraphs', { returnObjects: true }));
  const team = members.filter((member) => member.group === 'team');
  const contributors = members.filter((member) => member.group === 'contributor');
  const facts = [
    { label: t('settings.launcher.currentVersion'), value: launcherVersion || '—' },
    { label: t('settings.launcher.latestVersion'), value: launcherLatestVersion || '—' },
    { label: t('settings.launcher.platform'), value: platform || '—' },
    { label: t('settings.launcher.tech'), value: TECHNOLOGIES },
  ];

  return (
    <div className="settings-about">
      <h3 className="settings-about__heading">{t('settings.about.heading')}</h3>
      {paragraphs.map((paragraph, index) => (
        <p key={index} className="settings-about__paragraph">
          {paragraph}
        </p>
      ))}
      <h3 className="settings-about__heading settings-about__heading--team">{t('settings.tabs.launcher')}</h3>
      <dl className="settings-info-list">
        {facts.map((fact) => (
          <div key={fact.label} className="settings-info-row">
            <dt className="settings-info-row__label">{fact.label}</dt>
            <dd className="settings-info-row__value">{fact.value}</dd>
          </div>
        ))}
      </dl>
      <h3 className="settings-about__heading settings-about__heading--team">{t('settings.about.teamTitle')}</h3>
      <TeamGrid members={team} onSelect={onSelectMember} />
      <h3 className="settings-about__heading settings-about__heading--team">{t('settings.about.contributorsTitle')}</h3>
      <TeamGrid members={contributors} onSelect={onSelectMember} />
    </div>
  );
}
