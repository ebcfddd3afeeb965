import { useId, useState, type KeyboardEvent, type ReactNode } from 'react';
import { cx } from './classNames';
import './HudTabs.css';

export interface HudTab {
  id: string;
  label: ReactNode;
  content: ReactNode;
}

export interface HudTabsProps {
  tabs: HudTab[];
  defaultTabId?: string;
  activeId?: string;
  onChange?: (id: string) => void;
  className?: string;
}

export function HudTabs({ tabs, defaultTabId, activeId, onChange, className }: HudTabsProps) {
  const [ownId, setOwnId] = useState<string | undefined>(defaultTabId ?? tabs[0]?.id);
  const ids = useId();
  const controlled = activeId !== undefined;
  const currentId = controlled ? activeId : ownId;
  const activeIndex = tabs.findIndex((tab) => tab.id === currentId);
  // An id that names no tab shows the first tab's content without marking any tab.
  const shown = activeIndex >= 0 ? tabs[activeIndex] : tabs[0];

  const choose = (id: string) => {
    onChange?.(id);
    if (!controlled) setOwnId(id);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, index: number) => {
    if (tabs.length === 0) return;
    if (event.key === 'ArrowRight') {
      event.preventDefault();
      choose(tabs[(index + 1) % tabs.length].id);
    } else if (event.key === 'ArrowLeft') {
      event.preventDefault();
      choose(tabs[(index - 1 + tabs.length) % tabs.length].id);
    }
  };

  return (
    <div className={cx('hud-tabs', className)}>
      <div className="hud-tabs__list" role="tablist">
        {tabs.map((tab, index) => {
          const selected = index === activeIndex;
          return (
            <button
              key={tab.id}
              type="button"
              role="tab"
              id={`${ids}-tab-${index}`}
              aria-selected={selected}
              aria-controls={selected ? `${ids}-panel` : undefined}
              tabIndex={selected ? 0 : -1}
              className={cx('hud-tabs__tab', selected && 'is-selected')}
              onClick={() => choose(tab.id)}
              onKeyDown={(event) => onKeyDown(event, index)}
            >
              {tab.label}
            </button>
          );
        })}
      </div>
      <div
        className="hud-tabs__panel"
        role="tabpanel"
        id={`${ids}-panel`}
        aria-labelledby={activeIndex >= 0 ? `${ids}-tab-${activeIndex}` : undefined}
      >
        {shown?.content}
      </div>
    </div>
  );
}
