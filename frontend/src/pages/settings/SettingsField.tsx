import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { cx } from '../../hud/classNames';

export interface SettingsFieldProps {
  label: string;
  /** The control at the right of the label; without one the label stands on a line of its own. */
  control?: ReactNode;
  description?: string;
  tone?: 'warn';
  /** A failure of this field's last change, shown in the error style above the description. */
  error?: string | null;
  /** Rows or boxes between the label row and the description. */
  children?: ReactNode;
}

/** The catalogue text `key` around the back end's error text, or null while there is none. */
export function useFailureText(): (key: string, error: string | null | undefined) => string | null {
  const { t } = useTranslation();
  return (key, error) => (error === null || error === undefined ? null : t(key, { error }));
}

/** A field's failure line: magenta, in the description's place and size. */
export function FieldError({ text }: { text: string }) {
  return (
    <p className="settings-field__description settings-field__description--error" role="alert">
      {text}
    </p>
  );
}

export function SettingsField({ label, control, description, tone, error, children }: SettingsFieldProps) {
  return (
    <div className="settings-field">
      <div className="settings-field__row">
        <span className="settings-field__label">{label}</span>
        {control}
      </div>
      {children}
      {error && <FieldError text={error} />}
      {description && (
        <p className={cx('settings-field__description', tone === 'warn' && 'settings-field__description--warn')}>
          {description}
        </p>
      )}
    </div>
  );
}
