import { type KeyboardEvent, type ReactNode } from 'react';
import { cx } from './classNames';
import { HudButton } from './HudButton';
import { DotsVerticalIcon } from './icons';
import { usePopupList } from './usePopupList';
import './HudMenu.css';

export type HudMenuItem =
  { divider: true } | { divider?: false; label: string; icon?: ReactNode; onSelect?: () => void; danger?: boolean };

export interface HudMenuProps {
  items: HudMenuItem[];
  triggerLabel?: string;
  triggerIcon?: ReactNode;
  openUp?: boolean;
}

export function HudMenu({ items, triggerLabel = 'Ouvrir le menu', triggerIcon, openUp = false }: HudMenuProps) {
  const { open, setOpen, root, trigger, list, close, openAt, onListKey, onBlur } = usePopupList('menuitem', true);

  const onTriggerKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    openAt(event.key === 'ArrowUp' ? -1 : 0);
  };

  return (
    <div ref={root} className={cx('hud-menu', open && 'is-open', openUp && 'hud-menu--up')} onBlur={onBlur}>
      <HudButton
        ref={trigger}
        iconOnly
        icon={triggerIcon ?? <DotsVerticalIcon />}
        aria-label={triggerLabel}
        aria-haspopup="menu"
        aria-expanded={open}
        onKeyDown={onTriggerKey}
        onClick={(event) => {
          // The opening click must not reach the document's outside-click watcher.
          event.stopPropagation();
          if (open) setOpen(false);
          // Enter or Space (a click with no count) opens onto the first item, for the arrows.
          else if (event.detail === 0) openAt(0);
          else setOpen(true);
        }}
      />
      <div ref={list} className="hud-menu__list" role="menu" onKeyDown={onListKey}>
        {items.map((item, index) =>
          item.divider ? (
            <div key={index} className="hud-menu__divider" role="separator" />
          ) : (
            <button
              key={index}
              type="button"
              role="menuitem"
              // Reached with the arrows; Tab leaves the menu for the next control.
              tabIndex={-1}
              className={cx('hud-menu__item', item.danger && 'hud-menu__item--danger')}
              onClick={() => {
                close();
                item.onSelect?.();
              }}
            >
              {item.icon}
              <span>{item.label}</span>
            </button>
          ),
        )}
      </div>
    </div>
  );
}
