import { useState } from 'react';
import { cx } from './classNames';
import './HudRange.css';

export interface HudRangeProps {
  label?: string;
  min?: number;
  max?: number;
  defaultValue?: number;
  unit?: string;
  onChange?: (value: number) => void;
  compact?: boolean;
  disabled?: boolean;
}

export function HudRange({
  label = 'VALEUR',
  min = 0,
  max = 100,
  defaultValue = 50,
  unit = '%',
  onChange,
  compact = false,
  disabled = false,
}: HudRangeProps) {
  // Taken once: a caller that must show another value renders a fresh instance.
  const [value, setValue] = useState(defaultValue);
  return (
    <div className={cx('hud-range', compact && 'hud-range--compact', disabled && 'is-disabled')}>
      {!compact && (
        <div className="hud-range__head">
          <span>{label}</span>
          <span className="hud-range__value">
            {value}
            {unit}
          </span>
        </div>
      )}
      <div className="hud-range__row">
        <input
          type="range"
          min={min}
          max={max}
          value={value}
          disabled={disabled}
          aria-label={label}
          aria-valuetext={`${value}${unit}`}
          onChange={(event) => {
            const next = Number(event.target.value);
            setValue(next);
            onChange?.(next);
          }}
        />
        {compact && (
          <span className="hud-range__value hud-range__value--inline">
            {value}
            {unit}
          </span>
        )}
      </div>
    </div>
  );
}
