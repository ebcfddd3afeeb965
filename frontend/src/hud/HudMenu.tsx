import { useCallback, useRef, useState, type ReactNode } from 'react';
import { cx } from './classNames';
import { HudButton } from './HudButton';
import { DotsVerticalIcon } from './icons';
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
  const close = useCallback(() => setOpen(false), []);
  useDismiss(root, close);

  return (
    <div ref={root} className={cx('hud-menu', open && 'is-open', openUp && 'hud-menu--up')}>
      <HudButton
        iconOnly
        icon={triggerIcon ?? <DotsVerticalIcon />}
        aria-label={triggerLabel}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(event) => {
          // The opening click must not reach the document's outside-click watcher.
          event.stopPropagation();
          setOpen((value) => !value);
        }}
      />
      <div className="hud-menu__list" role="menu">
        {items.map((item, index) =>
          item.divider ? (
            <div key={index} className="hud-menu__divider" role="separator" />
          ) : (
            <button
              key={index}
              type="button"
              role="menuitem"
              tabIndex={open ? 0 : -1}
              className={cx('hud-menu__item', item.danger && 'hud-menu__item--danger')}
              onClick={() => {
                item.onSelect?.();
                setOpen(false);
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
