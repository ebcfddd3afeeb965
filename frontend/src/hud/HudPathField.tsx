import { useTranslation } from 'react-i18next';
import { cx } from './classNames';
import { FolderIcon } from './icons';
import './HudPathField.css';

export interface HudPathFieldProps {
  value: string;
  placeholder?: string;
  onBrowse?: () => void;
  disabled?: boolean;
  /** Names the browse button; the catalogue's words by default. */
  ariaLabel?: string;
}

export function HudPathField({
  value,
  placeholder = 'Aucun dossier sélectionné',
  onBrowse,
  disabled = false,
  ariaLabel,
}: HudPathFieldProps) {
  const { t } = useTranslation();
  return (
    <div className={cx('hud-path', disabled && 'is-disabled')}>
      <div className="hud-path__value">
        {value ? (
          <span className="hud-path__text" title={value}>
            {/* The isolate keeps the path's own order inside the right-to-left box that puts the ellipsis at its start. */}
            <bdi>{value}</bdi>
          </span>
        ) : (
          <span className="hud-path__placeholder">{placeholder}</span>
        )}
      </div>
      {onBrowse && (
        <button
          type="button"
          className="hud-path__browse"
          aria-label={ariaLabel ?? t('labels.browseFolder')}
          disabled={disabled}
          onClick={onBrowse}
        >
          <FolderIcon size={16} />
        </button>
      )}
    </div>
  );
}
