import { useTranslation } from 'react-i18next';
import { usePadInUse } from './padNavigation';
import './PadHint.css';

/** The pad's two main buttons, shown while the player drives the window with a pad. */
export function PadHint() {
  const { t } = useTranslation();
  if (!usePadInUse()) return null;
  return (
    <div className="pad-hint" role="note" aria-label={t('pad.hint')}>
      <span className="pad-hint__item">
        <span className="pad-hint__button pad-hint__button--a" aria-hidden="true">
          A
        </span>
        {t('pad.select')}
      </span>
      <span className="pad-hint__item">
        <span className="pad-hint__button pad-hint__button--b" aria-hidden="true">
          B
        </span>
        {t('pad.back')}
      </span>
    </div>
  );
}
