import { cloneElement, isValidElement, useId, type ReactElement } from 'react';
import './HudTooltip.css';

export type TooltipPlacement = 'top' | 'bottom' | 'left' | 'right';

export interface HudTooltipProps {
  text: string;
  placement?: TooltipPlacement;
  children: ReactElement<{ 'aria-describedby'?: string }>;
}

export function HudTooltip({ text, placement = 'top', children }: HudTooltipProps) {
  const id = useId();
  const anchor = isValidElement(children) ? cloneElement(children, { 'aria-describedby': id }) : children;
  return (
    <span className="hud-tooltip">
      {anchor}
      <span id={id} role="tooltip" className={`hud-tooltip__bubble hud-tooltip__bubble--${placement}`}>
        {text}
      </span>
    </span>
  );
}
