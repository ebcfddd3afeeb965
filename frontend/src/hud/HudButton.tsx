import type { ButtonHTMLAttributes, MouseEvent, ReactNode } from 'react';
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
        // A mouse click must not leave a focus ring behind.
        event.currentTarget.blur();
      }}
    >
      {icon}
      {children !== undefined && children !== null && children !== false && <span>{children}</span>}
    </button>
  );
}
