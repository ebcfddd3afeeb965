import { useId } from 'react';
import './ProgressBar.css';

export interface ProgressBarProps {
  label?: string;
  value?: number;
}

/** Clamps to 0..100; anything not a number shows as 0. */
export function clampPercent(value: number): number {
  if (!Number.isFinite(value)) return value === Infinity ? 100 : 0;
  return Math.min(100, Math.max(0, value));
}

export function ProgressBar({ label = 'PROGRESS', value = 0 }: ProgressBarProps) {
  const percent = clampPercent(value);
  const labelId = useId();
  return (
    <div
      className="hud-progress"
      role="progressbar"
      aria-labelledby={labelId}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
    >
      <div className="hud-progress__head">
        <span id={labelId}>{label}</span>
        <span className="hud-progress__value">{percent}%</span>
      </div>
      <div className="hud-progress__track">
        <div className="hud-progress__fill" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}
