import { describe, expect, it } from 'vitest';
import { canvasSize, isSvgSource, parseRgb, recolourPixels } from './recolour';

describe('recolouring', () => {
  it('maps black, white and grey onto the ramp at full intensity, keeping alpha', () => {
    const pixels = new Uint8ClampedArray([0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 128, 0]);
    recolourPixels(pixels, [5, 8, 13], [77, 238, 234], 1);
    const L = ((0.299 + 0.587 + 0.114) * 128) / 255;
    expect([...pixels]).toEqual([
      5,
      8,
      13,
      255,
      77,
      238,
      234,
      128,
      Math.round(5 + 72 * L),
      Math.round(8 + 230 * L),
      Math.round(13 + 221 * L),
      0,
    ]);
  });

  it.each([
    [0, [200, 100, 50]],
    [-1, [200, 100, 50]],
    [0.5, null],
    [7, null],
  ])('intensity %s is clamped to 0..1', (intensity, expected) => {
    const pixels = new Uint8ClampedArray([200, 100, 50, 255]);
    recolourPixels(pixels, [0, 0, 0], [255, 255, 255], intensity);
    const L = (0.299 * 200 + 0.587 * 100 + 0.114 * 50) / 255;
    const full = [255 * L, 255 * L, 255 * L];
    const k = Math.min(1, Math.max(0, intensity));
    const want = expected ?? [200, 100, 50].map((old, c) => Math.round(old + (full[c] - old) * k));
    expect([...pixels.slice(0, 3)]).toEqual(want);
    expect(pixels[3]).toBe(255);
  });

  it.each([
    ['rgb(77, 238, 234)', [77, 238, 234]],
    ['rgba(5, 8, 13, 0.5)', [5, 8, 13]],
    ['', [0, 0, 0]],
    ['transparent', [0, 0, 0]],
    [null, [0, 0, 0]],
  ])('parses %j', (text, expected) => {
    expect(parseRgb(text)).toEqual(expected);
  });
});

describe('canvas size', () => {
  it.each([
    ['logo.svg', true],
    ['/a/LOGO.SVG?v=2', true],
    ['data:image/svg+xml;base64,PHN2Zy8+', true],
    ['data:image/svg+xml,%3Csvg', true],
    ['logo.svg.png', false],
    ['logo.png', false],
  ])('%s is SVG: %s', (src, svg) => {
    expect(isSvgSource(src)).toBe(svg);
  });

  it.each([
    [300, 150, true, { width: 1200, height: 600 }],
    [100, 400, true, { width: 300, height: 1200 }],
    [0, 0, true, { width: 1200, height: 1200 }],
    [2000, 1000, true, { width: 2000, height: 1000 }],
    [300, 150, false, { width: 300, height: 150 }],
    [333, 777, true, { width: 514, height: 1200 }],
  ])('%d × %d (svg %s)', (w, h, svg, expected) => {
    expect(canvasSize(w, h, svg)).toEqual(expected);
  });
});
