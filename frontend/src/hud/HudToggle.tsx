import { useState, type InputHTMLAttributes } from 'react';
import './HudToggle.css';

export interface HudToggleProps extends Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'type' | 'checked' | 'defaultChecked' | 'onChange'
> {
  defaultChecked?: boolean;
  checked?: boolean;
  onLabel?: string;
  offLabel?: string;
  onChange?: (checked: boolean) => void;
}

export function HudToggle({ defaultChecked = false, checked, onLabel, offLabel, onChange, ...rest }: HudToggleProps) {
  const [own, setOwn] = useState(defaultChecked);
  const controlled = checked !== undefined;
  const on = controlled ? checked : own;
  const status = on ? onLabel : offLabel;
  return (
    <label className="hud-toggle">
      <input
        {...rest}
        type="checkbox"
        role="switch"
        className="hud-toggle__input"
        checked={on}
        onChange={(event) => {
          const next = event.target.checked;
          if (!controlled) setOwn(next);
          onChange?.(next);
        }}
      />
      <span className="hud-toggle__track" aria-hidden="true">
        <span className="hud-toggle__thumb" />
      </span>
      {status ? <span className="hud-toggle__status">{status}</span> : null}
    </label>
  );
}
