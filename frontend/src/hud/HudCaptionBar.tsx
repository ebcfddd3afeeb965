import type { ReactNode } from 'react';
import { cx } from './classNames';
import './HudCaptionBar.css';

export interface HudCaptionBarProps {
  label: string;
  variant?: 'cyan' | 'warn' | 'danger';
  children?: ReactNode;
  className?: string;
}

export function HudCaptionBar({ label, variant = 'cyan', children, className }: HudCaptionBarProps) {
  return (
    <div className={cx('hud-captionbar', `hud-captionbar--${variant}`, className)}>
      <span className="hud-captionbar__label">{label}</span>
      <span className="hud-captionbar__rule" aria-hidden="true" />
      {children !== undefined && children !== null && <span className="hud-captionbar__extra">{children}</span>}
    </div>
  );
}
