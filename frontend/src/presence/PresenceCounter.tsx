import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { config } from '../config';
import { noDrag } from '../chrome/WindowControls';
import { HudBadge } from '../hud';
import { connectPresence, presenceUrl, type PresenceStatus } from './presence';
import './PresenceCounter.css';

export function PresenceCounter() {
  const { t } = useTranslation();
  const [status, setStatus] = useState<PresenceStatus>({ connected: false, count: 0 });

  useEffect(() => connectPresence(presenceUrl(config.presenceScheme, config.presenceEndpoint), setStatus), []);

  return (
    <div className="hud-online-players" style={noDrag}>
      {status.connected ? (
        <HudBadge variant="ok">{t('common.onlinePlayers', { count: status.count })}</HudBadge>
      ) : (
        <HudBadge variant="warn">{t('common.offline')}</HudBadge>
      )}
    </div>
  );
}
