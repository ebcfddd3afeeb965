import type { ReactNode } from 'react';
import { cx } from '../../hud/classNames';

export interface SettingsFieldProps {
  label: string;
  /** The control at the right of the label; without one the label stands on a line of its own. */
  control?: ReactNode;
  description?: string;
  tone?: 'warn';
  /** Rows or boxes between the label row and the description. */
  children?: ReactNode;
}

export function SettingsField({ label, control, description, tone, children }: SettingsFieldProps) {
  return (
    <div className="settings-field">
      <div className="settings-field__row">
        <span className="settings-field__label">{label}</span>
        {control}
      </div>
      {children}
      {description && (
        <p className={cx('settings-field__description', tone === 'warn' && 'settings-field__description--warn')}>
          {description}
        </p>
      )}
    </div>
  );
}
