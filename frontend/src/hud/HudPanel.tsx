import type { ReactNode } from 'react';
import { cx } from './classNames';
import { HudCaptionBar } from './HudCaptionBar';
import './HudPanel.css';

export interface HudPanelProps {
  eyebrow?: string;
  title?: ReactNode;
  headerExtra?: ReactNode;
  children?: ReactNode;
  className?: string;
}

export function HudPanel({ eyebrow, title, headerExtra, children, className }: HudPanelProps) {
  const hasHeader = Boolean(eyebrow) || (title !== undefined && title !== null && title !== '');
  return (
    <section className={cx('hud-panel', className)}>
      {hasHeader && (
        <header className="hud-panel__header">
          {eyebrow && <HudCaptionBar label={eyebrow} className="hud-panel__eyebrow" />}
          <div className="hud-panel__title-row">
            {title !== undefined && title !== null && title !== '' && <h2 className="hud-panel__title">{title}</h2>}
            {headerExtra}
          </div>
        </header>
      )}
      <div className="hud-panel__body">{children}</div>
    </section>
  );
}
