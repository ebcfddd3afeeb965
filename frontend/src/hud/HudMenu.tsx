import { useCallback, useEffect, useRef, useState, type FocusEvent, type KeyboardEvent, type ReactNode } from 'react';
import { cx } from './classNames';
import { HudButton } from './HudButton';
import { DotsVerticalIcon } from './icons';
import { stepAmong } from './listKeys';
import { useDismiss } from './useDismiss';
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
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  // The item to focus once the menu is drawn open (opened from the keyboard), or null.
  const focusOnOpen = useRef<number | null>(null);
  const entries = () => [...(list.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  const close = useCallback(() => {
    setOpen(false);
    // The menu hides: a focus inside it goes back to the trigger.
    if (list.current?.contains(document.activeElement)) trigger.current?.focus();
  }, []);
  useDismiss(root, close);

  useEffect(() => {
    if (!open || focusOnOpen.current === null) return;
    const all = entries();
    all[focusOnOpen.current < 0 ? all.length - 1 : focusOnOpen.current]?.focus();
    focusOnOpen.current = null;
  }, [open]);

  const openAt = (index: number) => {
    focusOnOpen.current = index;
    setOpen(true);
  };

  const onTriggerKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    event.preventDefault();
    openAt(event.key === 'ArrowUp' ? -1 : 0);
  };

  const onListKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      // Closes this menu only, not a dialog around it.
      event.stopPropagation();
      close();
      return;
    }
    const all = entries();
    const next = stepAmong(event.key, all.indexOf(document.activeElement as HTMLElement), all.length, true);
    if (next === null) return;
    event.preventDefault();
    all[next].focus();
  };

  // Tab out of the open menu closes it.
  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    const inside = event.relatedTarget instanceof Node && root.current?.contains(event.relatedTarget) === true;
    if (open && !inside) setOpen(false);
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
