import { Download } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DownloadGameVersion, type Release } from '../../bridge/app';
import { useLauncherState } from '../../bridge/LauncherStateProvider';
import { HudBadge, HudBlockingOverlay, HudButton, HudModal, HudPanel, HudTabs, ProgressBar } from '../../hud';
import { installTexts } from '../../operation/longWorkTexts';
import { useBlockingOperation } from '../../operation/useBlockingOperation';
import { progressLabelKey } from '../home/homeLogic';
import { releaseList, type ReleaseKind, type SettledList } from './releaseLists';
import { groupLabelKey, releaseDate, releaseExcerpt, releaseTitle } from './releaseText';
import { ReleaseNotes } from './ReleaseNotes';
import './ChangelogPage.css';

const KINDS: readonly ReleaseKind[] = ['game', 'launcher'];

/** The version a tag names, as the back end compares them: no spaces, no leading "v". */
function versionOf(tag: string): string {
  return tag.trim().replace(/^v/, '');
}

/** A game release can be installed from here when it has an archive and is not the installed one. */
function installable(release: Release, installedVersion: string | null): boolean {
  const hasArchive = (release.assets ?? []).some((asset) => asset.name.endsWith('.zip'));
  return hasArchive && versionOf(release.tag_name) !== (installedVersion ?? '');
}

export function ChangelogPage() {
  const { t, i18n } = useTranslation();
  const { online, installed, gameVersion, refresh } = useLauncherState();
  const [tab, setTab] = useState<ReleaseKind>('game');
  const [releases, setReleases] = useState<Release[] | null>(null);
  const [failed, setFailed] = useState(false);
  const [openRelease, setOpenRelease] = useState<Release | null>(null);
  // The release the player asked to install, while the confirmation is open.
  const [installRelease, setInstallRelease] = useState<Release | null>(null);
  const install = useBlockingOperation('install:download-progress', installTexts(t));
  const language = i18n.resolvedLanguage ?? i18n.language;
  const page = useRef<HTMLDivElement>(null);
  // Where the focus goes back to when the install button that had it is gone (its release is now
  // the installed one): the tab of the list.
  const focusCurrentTab = () =>
    page.current?.querySelector<HTMLElement>('.changelog-tabs [role="tab"][aria-selected="true"]') ?? null;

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
        installedVersion={tab === 'game' ? (installed ? gameVersion : null) : undefined}
        onInstall={(release) => {
          install.clearError();
          setInstallRelease(release);
        }}
      />
    </div>
  );

  const onConfirmInstall = () => {
    const release = installRelease;
    setInstallRelease(null);
    if (release === null || install.isRunning()) return;
    // The same job, progress and overlay as an update; the check then offers the newest again.
    void install.run(async () => {
      await DownloadGameVersion(release.tag_name);
      await refresh().catch(() => {});
    });
  };

  return (
    <div className="page changelog-page" ref={page}>
      <HudPanel
        className="changelog-panel"
        eyebrow="// JOURNAL_DE_BORD"
        title={t('changelog.title')}
        headerExtra={<HudBadge variant="warn">{t('changelog.disclaimer')}</HudBadge>}
      >
        <p className="changelog-description">{t('changelog.description')}</p>
        {install.error !== null && (
          <p className="changelog-install-error" role="alert">
            {install.error}
          </p>
        )}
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
      <HudModal
        open={installRelease !== null}
        eyebrow="// ATTENTION"
        title={t('changelog.installVersionTitle', { version: versionOf(installRelease?.tag_name ?? '') })}
        confirmLabel={t('changelog.installVersion')}
        cancelLabel={t('install.cancel')}
        returnFocus={focusCurrentTab}
        onCancel={() => setInstallRelease(null)}
        onConfirm={onConfirmInstall}
      >
        {t('changelog.installVersionDescription', { version: versionOf(installRelease?.tag_name ?? '') })}
      </HudModal>
      {/* The overlay holds back the keyboard as well as the pointer until the run ends. */}
      {install.busy && (
        <HudBlockingOverlay name="changelog-install" blockKeys returnFocus={focusCurrentTab}>
          <ProgressBar label={t(progressLabelKey(install.progress))} value={install.progress?.percent ?? 0} />
        </HudBlockingOverlay>
      )}
    </div>
  );
}

interface ReleaseListContentProps {
  online: boolean;
  failed: boolean;
  releases: Release[] | null;
  language: string;
  onOpen: (release: Release) => void;
  /** Game releases only: the installed version (null when none is installed); undefined offers no install. */
  installedVersion?: string | null;
  onInstall: (release: Release) => void;
}

function ReleaseListContent({
  online,
  failed,
  releases,
  language,
  onOpen,
  installedVersion,
  onInstall,
}: ReleaseListContentProps) {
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
            {installedVersion !== undefined && installable(release, installedVersion) && (
              <HudButton
                className="changelog-install"
                variant="ghost"
                icon={<Download size={14} aria-hidden="true" />}
                aria-label={`${t('changelog.installVersion')} ${release.tag_name}`}
                onClick={() => onInstall(release)}
              >
                {t('changelog.installVersion')}
              </HudButton>
            )}
          </div>
        );
      })}
    </>
  );
}
