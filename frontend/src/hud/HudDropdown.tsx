import { useId, type KeyboardEvent } from 'react';
import { cx } from './classNames';
import { ChevronDownIcon } from './icons';
import { usePopupList } from './usePopupList';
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
  const ids = useId();
  const { open, setOpen, root, trigger, list, close, openAt, onListKey, onBlur } = usePopupList('option', false);

  const match = options.find((option) => option.value === value);
  const shown = match ?? options[0];
  const selectedIndex = match ? options.indexOf(match) : -1;

  const onTriggerKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      // Left and right step through the choices without opening the list (a pad's left and right
      // come here too), stopping at the ends.
      event.preventDefault();
      const next = Math.min(options.length - 1, Math.max(0, selectedIndex + (event.key === 'ArrowRight' ? 1 : -1)));
      if (next !== selectedIndex) onChange?.(options[next].value);
      return;
    }
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    openAt(selectedIndex >= 0 ? selectedIndex : event.key === 'ArrowUp' ? -1 : 0);
  };

  return (
    <div ref={root} className={cx('hud-dropdown', open && 'is-open', disabled && 'is-disabled')} onBlur={onBlur}>
      <button
        ref={trigger}
        type="button"
        className="hud-dropdown__trigger"
        aria-haspopup="listbox"
        aria-expanded={open}
        // Named by the field and the value it shows, so the words a player sees are in its name.
        aria-labelledby={`${ids}-name ${ids}-value`}
        disabled={disabled}
        onKeyDown={onTriggerKey}
        onClick={(event) => {
          // The opening click must not reach the document's outside-click watcher.
          event.stopPropagation();
          if (open) setOpen(false);
          // Enter or Space (a click with no count) opens onto the current choice, for the arrows.
          else if (event.detail === 0) openAt(Math.max(selectedIndex, 0));
          else setOpen(true);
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
      <div ref={list} className="hud-dropdown__list" role="listbox" aria-label={ariaLabel} onKeyDown={onListKey}>
        {options.map((option) => {
          const selected = match !== undefined && option.value === match.value;
          return (
            <button
              key={option.value}
              type="button"
              role="option"
              aria-selected={selected}
              // Reached with the arrows; Tab leaves the list for the next control.
              tabIndex={-1}
              className={cx('hud-dropdown__item', selected && 'is-selected')}
              onClick={() => {
                onChange?.(option.value);
                close();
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
