// Pure parts of HudThemedImage: canvas size, colour parsing and the two-colour ramp.

export type Rgb = readonly [number, number, number];

const SVG_MIN_SIDE = 1200;

/** An address ending in ".svg" (any case, optional query) or an inline SVG data address. */
export function isSvgSource(src: string): boolean {
  return /\.svg(\?.*)?$/i.test(src) || /^data:image\/svg\+xml[;,]/i.test(src);
}

/**
 * Canvas size for an image of natural size w × h. SVG drawings are enlarged so their longer side
 * is at least 1200 px, keeping the aspect ratio (1 when it is zero or not a number).
 */
export function canvasSize(width: number, height: number, svg: boolean): { width: number; height: number } {
  let w = width;
  let h = height;
  if (svg && Math.max(w, h) < SVG_MIN_SIDE) {
    let ratio = w / h;
    if (!Number.isFinite(ratio) || ratio <= 0) ratio = 1;
    if (ratio >= 1) {
      w = SVG_MIN_SIDE;
      h = SVG_MIN_SIDE / ratio;
    } else {
      h = SVG_MIN_SIDE;
      w = SVG_MIN_SIDE * ratio;
    }
  }
  return { width: Math.round(w), height: Math.round(h) };
}

/** Red, green and blue from a computed colour text; black when fewer than three numbers. */
export function parseRgb(text: string | null | undefined): Rgb {
  const numbers = (text ?? '').match(/-?\d+(\.\d+)?/g);
  if (!numbers || numbers.length < 3) return [0, 0, 0];
  return [Number(numbers[0]), Number(numbers[1]), Number(numbers[2])];
}

/** Moves every pixel towards the ramp from `low` to `high` by its luminance; alpha is kept. */
export function recolourPixels(data: Uint8ClampedArray, low: Rgb, high: Rgb, intensity: number): void {
  const k = Number.isFinite(intensity) ? Math.min(1, Math.max(0, intensity)) : 0;
  for (let i = 0; i + 3 < data.length; i += 4) {
    const luminance = (0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2]) / 255;
    for (let c = 0; c < 3; c++) {
      const target = low[c] + (high[c] - low[c]) * luminance;
      data[i + c] = data[i + c] + (target - data[i + c]) * k;
    }
  }
}
