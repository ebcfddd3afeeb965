// Icons that no icon set offers: the astronaut's helmeted bust, and brand marks drawn from
// simple-icons path data.
import type { SimpleIcon } from 'simple-icons';
import type { IconProps } from '../hud/icons';

export function AstronautIcon({ size = 22, ...rest }: IconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {/* helmet */}
      <circle cx="12" cy="9" r="6.5" />
      {/* visor */}
      <path d="M8.5 8.5a3.5 2.6 0 0 1 7 0v1a3.5 2.6 0 0 1-7 0z" />
      {/* shoulders of the suit */}
      <path d="M4 22v-1.5a5 5 0 0 1 4-4.9M20 22v-1.5a5 5 0 0 0-4-4.9" />
      {/* chest plate */}
      <path d="M10 19h4" />
    </svg>
  );
}

export function BrandIcon({ icon, size = 22, ...rest }: IconProps & { icon: SimpleIcon }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="currentColor"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      <path d={icon.path} />
    </svg>
  );
}
