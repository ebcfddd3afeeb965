import { useCallback, useId, useRef, useState } from 'react';
import { cx } from './classNames';
import { ChevronDownIcon } from './icons';
import { useDismiss } from './useDismiss';
import './HudDropdown.css';

export interface HudDropdownOption {
  value: string;
  label: string;
}

export interface HudDropdownProps {
  options: HudDropdownOption[];
  value?: string;
  onChange?: (value: string) => void;
  ariaLabel?: string;
  disabled?: boolean;
}

export function HudDropdown({ options, value, onChange, ariaLabel = 'Sélection', disabled = false }: HudDropdownProps) {
  const [open, setOpen] = useState(false);
  const ids = useId();
  const root = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useDismiss(root, close);

  const match = options.find((option) => option.value === value);
  const shown = match ?? options[0];

  return (
    <div ref={root} className={cx('hud-dropdown', open && 'is-open', disabled && 'is-disabled')}>
      <button
        type="button"
        className="hud-dropdown__trigger"
        aria-haspopup="listbox"
        aria-expanded={open}
        // Named by the field and the value it shows, so the words a player sees are in its name.
        aria-labelledby={`${ids}-name ${ids}-value`}
        disabled={disabled}
        onClick={(event) => {
          // The opening click must not reach the document's outside-click watcher.
          event.stopPropagation();
          setOpen((current) => !current);
        }}
      >
        <span id={`${ids}-value`} className="hud-dropdown__label">
          {shown?.label}
        </span>
        <ChevronDownIcon size={14} className="hud-dropdown__chevron" />
      </button>
      <span id={`${ids}-name`} hidden>
        {ariaLabel}
      </span>
      <div className="hud-dropdown__list" role="listbox" aria-label={ariaLabel}>
        {options.map((option) => {
          const selected = match !== undefined && option.value === match.value;
          return (
            <button
              key={option.value}
              type="button"
              role="option"
              aria-selected={selected}
              tabIndex={open ? 0 : -1}
              className={cx('hud-dropdown__item', selected && 'is-selected')}
              onClick={() => {
                onChange?.(option.value);
                setOpen(false);
              }}
            >
              {option.label}
            </button>
          );
        })}
      </div>
    </div>
  );
}
