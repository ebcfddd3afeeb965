import type { CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import { minimiseWindow, quitApp } from '../bridge/shell';
import { DRAGGABLE_PROPERTY } from '../bridge/runtime';
import { BarIcon, CrossIcon } from '../hud/icons';
import '../hud/iconButton.css';

// Custom properties are not in CSSProperties.
export const noDrag = { [DRAGGABLE_PROPERTY]: 'no-drag' } as CSSProperties;
export const dragArea = { [DRAGGABLE_PROPERTY]: 'drag' } as CSSProperties;

export function WindowControls() {
  const { t } = useTranslation();
  return (
    <div className="hud-wincontrols" style={noDrag}>
      <button
        type="button"
        className="hud-icon-btn hud-wincontrols__btn"
        aria-label={t('labels.minimise')}
        onClick={() => void minimiseWindow().catch(() => {})}
      >
        <BarIcon size={14} />
      </button>
      <button
        type="button"
        className="hud-icon-btn hud-wincontrols__btn hud-wincontrols__btn--close"
        aria-label={t('labels.close')}
        onClick={() => void quitApp().catch(() => {})}
      >
        <CrossIcon size={14} />
      </button>
    </div>
  );
}
