import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { Release } from '../../bridge/app';
import { useLauncherState } from '../../bridge/LauncherStateProvider';
import { HudBadge, HudModal, HudPanel, HudTabs } from '../../hud';
import { releaseList, type ReleaseKind, type SettledList } from './releaseLists';
import { groupLabelKey, releaseDate, releaseExcerpt, releaseTitle } from './releaseText';
import { ReleaseNotes } from './ReleaseNotes';
import './ChangelogPage.css';

const KINDS: readonly ReleaseKind[] = ['game', 'launcher'];

export function ChangelogPage() {
  const { t, i18n } = useTranslation();
  const { online } = useLauncherState();
  const [tab, setTab] = useState<ReleaseKind>('game');
  const [releases, setReleases] = useState<Release[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [openRelease, setOpenRelease] = useState<Release | null>(null);
  const language = i18n.resolvedLanguage ?? i18n.language;

  useEffect(() => {
    // An answer that arrives after the tab changed or the page left belongs to nobody.
    let current = true;
    const apply = (outcome: SettledList) => {
      if (!current) return;
      setReleases(outcome.ok ? outcome.releases : null);
      setFailed(!outcome.ok);
    };
    setReleases(null);
    setFailed(false);
    if (online) {
      const settled = releaseList(tab, apply);
      if (settled) apply(settled);
    }
    return () => {
      current = false;
    };
  }, [tab, online]);

  const list = (
    <div className="changelog-list">
      <ReleaseListContent
        online={online}
        failed={failed}
        releases={releases}
        language={language}
        onOpen={setOpenRelease}
      />
    </div>
  );

  return (
    <div className="page changelog-page">
      <HudPanel
        className="changelog-panel"
        eyebrow="// JOURNAL_DE_BORD"
        title={t('changelog.title')}
        headerExtra={<HudBadge variant="warn">{t('changelog.disclaimer')}</HudBadge>}
      >
        <p className="changelog-description">{t('changelog.description')}</p>
        <HudTabs
          className="changelog-tabs"
          activeId={tab}
          onChange={(id) => setTab(id as ReleaseKind)}
          tabs={KINDS.map((kind) => ({
            id: kind,
            label: t(`changelog.tabs.${kind}`),
            // Only the active tab's content is rendered, so both can share one list.
            content: list,
          }))}
        />
      </HudPanel>
      <HudModal
        open={openRelease !== null}
        variant="close"
        size="wide"
        title={openRelease ? releaseTitle(openRelease) : ''}
        onClose={() => setOpenRelease(null)}
      >
        {openRelease && (
          <>
            <p className="changelog-modal-date">{releaseDate(openRelease.published_at, language)}</p>
            <ReleaseNotes body={openRelease.body ?? ''} />
          </>
        )}
      </HudModal>
    </div>
  );
}

interface ReleaseListContentProps {
  online: boolean;
  failed: boolean;
  releases: Release[] | null;
  language: string;
  onOpen: (release: Release) => void;
}

function ReleaseListContent({ online, failed, releases, language, onOpen }: ReleaseListContentProps) {
  const { t } = useTranslation();
  if (!online) return <p className="page-placeholder">{t('changelog.offline')}</p>;
  if (failed) return <p className="page-placeholder">{t('changelog.error')}</p>;
  if (releases === null) return <p className="page-placeholder">{t('changelog.loading')}</p>;
  if (releases.length === 0) return <p className="page-placeholder">{t('changelog.empty')}</p>;
  return (
    <>
      {releases.map((release, position) => {
        const label = groupLabelKey(position);
        return (
          // Tags are unique within one repository; the position guards against a feed that repeats one.
          <div className="changelog-group" key={`${position}:${release.tag_name}`} data-tag={release.tag_name}>
            {label && <span className="changelog-group-label">{t(label)}</span>}
            <button type="button" className="changelog-entry" onClick={() => onOpen(release)}>
              <span className="changelog-entry-top">
                <span className="changelog-entry-version">{release.tag_name}</span>
                <span className="changelog-entry-date">{releaseDate(release.published_at, language)}</span>
              </span>
              <h3 className="changelog-entry-title">{releaseTitle(release)}</h3>
              <span className="changelog-entry-excerpt">{releaseExcerpt(release.body)}</span>
            </button>
          </div>
        );
      })}
    </>
  );
}
