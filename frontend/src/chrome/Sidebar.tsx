import { ScrollText, Settings } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { siDiscord, siGoogledrive, siInstagram, siTiktok, siX, type SimpleIcon } from 'simple-icons';
import { openInBrowser } from '../bridge/shell';
import { SOCIAL_KEYS, config, type SocialKey } from '../config';
import { HudButton } from '../hud/HudButton';
import { HudTooltip } from '../hud/HudTooltip';
import appIcon from '../assets/app-icon.svg';
import { AstronautIcon, BrandIcon } from './icons';
import { PAGE_ORDER, type PageName } from './pages';

const PAGE_ICONS: Record<PageName, ReactNode> = {
  home: <AstronautIcon size={22} />,
  changelog: <ScrollText size={22} aria-hidden="true" />,
  settings: <Settings size={22} aria-hidden="true" />,
};

const BRANDS: Record<SocialKey, SimpleIcon> = {
  discord: siDiscord,
  instagram: siInstagram,
  x: siX,
  tiktok: siTiktok,
  googledrive: siGoogledrive,
};

export interface SidebarProps {
  activePage: PageName;
  onNavigate: (page: PageName) => void;
}

export function Sidebar({ activePage, onNavigate }: SidebarProps) {
  const { t } = useTranslation();
  return (
    <nav className="sidebar">
      <img className="sidebar-logo" src={appIcon} alt="Quorvalix Launcher" width={50} height={50} draggable={false} />
      <div className="sidebar-nav">
        {PAGE_ORDER.map((page) => (
          <div key={page} className="sidebar-icon-wrap">
            <HudTooltip text={t(`sidebar.${page}`)} placement="right">
              <HudButton
                variant="select"
                iconOnly
                icon={PAGE_ICONS[page]}
                selected={activePage === page}
                aria-label={t(`sidebar.${page}`)}
                aria-current={activePage === page ? 'page' : undefined}
                onClick={() => {
                  if (page !== activePage) onNavigate(page);
                }}
              />
            </HudTooltip>
          </div>
        ))}
      </div>
      <div className="sidebar-divider" />
      <div className="sidebar-socials">
        {SOCIAL_KEYS.map((key) => (
          <div key={key} className="sidebar-social-wrap">
            <HudTooltip text={t(`sidebar.${key}`)} placement="right">
              <HudButton
                iconOnly
                icon={<BrandIcon icon={BRANDS[key]} size={22} />}
                aria-label={t(`sidebar.${key}`)}
                // A failed hand-off to the browser has nowhere to be shown.
                onClick={() => void openInBrowser(config.socialLinks[key]).catch(() => {})}
              />
            </HudTooltip>
          </div>
        ))}
      </div>
    </nav>
  );
}
