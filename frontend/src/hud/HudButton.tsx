import type { ButtonHTMLAttributes, MouseEvent, ReactNode, Ref } from 'react';
import { cx } from './classNames';
import './HudButton.css';

export type HudButtonVariant = 'default' | 'danger' | 'ghost' | 'select' | 'warn';

export interface HudButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'type' | 'onClick'> {
  children?: ReactNode;
  icon?: ReactNode;
  iconOnly?: boolean;
  variant?: HudButtonVariant;
  selected?: boolean;
  className?: string;
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
  ref?: Ref<HTMLButtonElement>;
}

export function HudButton({
  children,
  icon = null,
  iconOnly = false,
  variant = 'default',
  selected = false,
  className = '',
  onClick,
  ...rest
}: HudButtonProps) {
  const isSelect = variant === 'select';
  return (
    <button
      {...rest}
      type="button"
      className={cx(
        'hud-btn',
        iconOnly && 'hud-btn--icon',
        variant !== 'default' && `hud-btn--${variant}`,
        isSelect && selected && 'is-selected',
        className,
      )}
      aria-pressed={isSelect ? selected : undefined}
      onClick={(event) => {
        onClick?.(event);
        // A mouse click must not leave the focus (and the tooltip it opens) behind; a press of Enter
        // or Space (a click with no count) keeps it, so the keyboard goes on from here.
        if (event.detail > 0) event.currentTarget.blur();
      }}
    >
      {icon}
      {children !== undefined && children !== null && children !== false && <span>{children}</span>}
    </button>
  );
}
