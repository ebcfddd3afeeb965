import type { ReactNode } from 'react';
import './HudBadge.css';

export interface HudBadgeProps {
  variant?: 'ok' | 'warn' | 'danger';
  children?: ReactNode;
}

export function HudBadge({ variant = 'ok', children }: HudBadgeProps) {
  return <span className={`hud-badge hud-badge--${variant}`}>{children}</span>;
}
