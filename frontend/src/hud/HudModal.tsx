import { useEffect, useId, useLayoutEffect, useRef, type MouseEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { cx } from './classNames';
import { holdFocus } from './focusTrap';
import { HudButton, type HudButtonVariant } from './HudButton';
import { HudCaptionBar } from './HudCaptionBar';
import { CrossIcon } from './icons';
import './iconButton.css';
import './HudModal.css';

interface CommonProps {
  open: boolean;
  eyebrow?: string;
  title: ReactNode;
  children?: ReactNode;
  size?: 'default' | 'medium' | 'wide';
  /** Takes the focus when the dialog closes if the control that opened it can no longer have it. */
  returnFocus?: () => HTMLElement | null;
}

export interface HudCloseModalProps extends CommonProps {
  variant: 'close';
  onClose?: () => void;
}

export interface HudConfirmModalProps extends CommonProps {
  variant?: undefined;
  onCancel?: () => void;
  onConfirm?: () => void;
  cancelLabel?: string;
  confirmLabel?: string;
  confirmVariant?: HudButtonVariant;
}

export type HudModalProps = HudCloseModalProps | HudConfirmModalProps;

const TITLE_ID = 'hud-modal-title';

export function HudModal(props: HudModalProps) {
  const { open, eyebrow, title, children, size = 'default', returnFocus } = props;
  const { t } = useTranslation();
  const isClose = props.variant === 'close';
  const dismiss = isClose ? props.onClose : props.onCancel;
  // Read through a ref so a new callback each render does not re-register the key listener.
  const dismissRef = useRef(dismiss);
  dismissRef.current = dismiss;
  const dialogRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const returnFocusRef = useRef(returnFocus);
  returnFocusRef.current = returnFocus;
  // Closed dialogs stay in the document; only the open one carries the shared title id.
  const closedTitleId = `${TITLE_ID}${useId()}`;
  const titleId = open ? TITLE_ID : closedTitleId;

  useEffect(() => {
    if (!open || !dialogRef.current) return;
    return holdFocus(dialogRef.current, { fallback: () => returnFocusRef.current?.() });
  }, [open]);

  // Text taller than the dialog is read by scrolling its body: the keyboard reaches it by Tab, then
  // scrolls it with the arrows.
  useLayoutEffect(() => {
    const body = bodyRef.current;
    if (!body) return;
    if (open && body.scrollHeight > body.clientHeight) body.setAttribute('tabindex', '0');
    else body.removeAttribute('tabindex');
  }, [open, children]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') dismissRef.current?.();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open]);

  const onBackdropClick = (event: MouseEvent<HTMLDivElement>) => {
    if (!open) return;
    if (dialogRef.current && event.target instanceof Node && dialogRef.current.contains(event.target)) return;
    dismissRef.current?.();
  };

  return createPortal(
    <div
      className={cx('hud-modal-backdrop', open && 'is-open')}
      aria-hidden={open ? undefined : true}
      inert={!open}
      onClick={onBackdropClick}
    >
      <div
        ref={dialogRef}
        className={cx('hud-modal', size !== 'default' && `hud-modal--${size}`)}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        {isClose && (
          <button
            type="button"
            className="hud-icon-btn hud-modal__close"
            aria-label={t('labels.closeDialog')}
            onClick={() => props.onClose?.()}
          >
            <CrossIcon size={14} />
          </button>
        )}
        <div ref={bodyRef} className={cx('hud-modal__body', isClose && 'hud-modal__body--with-close')}>
          {eyebrow && <HudCaptionBar label={eyebrow} className="hud-modal__eyebrow" />}
          <h2 id={titleId} className="hud-modal__title">
            {title}
          </h2>
          <div className="hud-modal__text">{children}</div>
        </div>
        {!isClose && (
          <div className="hud-modal__actions">
            <HudButton variant="ghost" onClick={() => props.onCancel?.()}>
              {props.cancelLabel ?? 'ANNULER'}
            </HudButton>
            <HudButton variant={props.confirmVariant ?? 'default'} onClick={() => props.onConfirm?.()}>
              {props.confirmLabel ?? 'CONFIRMER'}
            </HudButton>
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}
