import type { ReactNode } from 'react';
import { cx } from './classNames';
import { AlertCircleIcon, AlertTriangleIcon } from './icons';
import './HudAlert.css';

export interface HudAlertProps {
  variant?: 'info' | 'warn' | 'danger';
  title?: ReactNode;
  children?: ReactNode;
  action?: ReactNode;
}

export function HudAlert({ variant = 'info', title, children, action }: HudAlertProps) {
  const icon =
    variant === 'warn' ? (
      <AlertTriangleIcon className="hud-alert__icon" />
    ) : (
      <AlertCircleIcon className="hud-alert__icon" low={variant === 'danger'} />
    );
  return (
    <div className={cx('hud-alert', variant !== 'info' && `hud-alert--${variant}`)}>
      {icon}
      <div className="hud-alert__body">
        <div className="hud-alert__title">{title}</div>
        <div className="hud-alert__text">{children}</div>
      </div>
      {action !== undefined && action !== null && <div className="hud-alert__action">{action}</div>}
    </div>
  );
}
