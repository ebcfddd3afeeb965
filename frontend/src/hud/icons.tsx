// Small outline icons drawn here because their look is fixed (alerts) or to keep one stroke style.
import type { SVGProps } from 'react';

/** What every icon of the launcher takes: an SVG's props and its size in pixels. */
export type IconProps = SVGProps<SVGSVGElement> & { size?: number };

function Outline({ size = 16, children, ...rest }: IconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="square"
      strokeLinejoin="miter"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {children}
    </svg>
  );
}

export const CrossIcon = (props: IconProps) => (
  <Outline {...props}>
    <path d="M6 6l12 12M18 6L6 18" />
  </Outline>
);

export const BarIcon = (props: IconProps) => (
  <Outline {...props}>
    <path d="M5 12h14" />
  </Outline>
);

export const ChevronDownIcon = (props: IconProps) => (
  <Outline {...props}>
    <path d="M6 9l6 6 6-6" />
  </Outline>
);

export const DotsVerticalIcon = (props: IconProps) => (
  <Outline {...props}>
    <path d="M12 5v.01M12 12v.01M12 19v.01" strokeWidth={3} />
  </Outline>
);

export const FolderIcon = (props: IconProps) => (
  <Outline {...props}>
    <path d="M3 5h6l2 3h10v11H3z" />
  </Outline>
);

export const AlertCircleIcon = ({ low = false, ...props }: IconProps & { low?: boolean }) => {
  const shift = low ? 1 : 0;
  return (
    <Outline {...props}>
      <circle cx="12" cy="12" r="10" />
      <path d={`M12 ${7 + shift}v${5}M12 ${16 + shift}v.01`} />
    </Outline>
  );
};

export const AlertTriangleIcon = (props: IconProps) => (
  <Outline {...props}>
    <path d="M12 3L2 21h20z" />
    <path d="M12 10v5M12 18v.01" />
  </Outline>
);
