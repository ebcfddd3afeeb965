import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { HudThemedImage } from './HudThemedImage';

// Images are driven by hand: each created image waits until the test loads or fails it.
let images: Array<{
  onload: (() => void) | null;
  onerror: (() => void) | null;
  src: string;
  crossOrigin: string | null;
}> = [];

beforeEach(() => {
  images = [];
  // The stand-in images below are not drawable elements; the drawing itself is not under test.
  vi.spyOn(CanvasRenderingContext2D.prototype, 'drawImage').mockImplementation(() => {});
  vi.stubGlobal(
    'Image',
    class {
      onload: (() => void) | null = null;
      onerror: (() => void) | null = null;
      src = '';
      crossOrigin: string | null = null;
      naturalWidth = 4;
      naturalHeight = 2;
      constructor() {
        images.push(this);
      }
    },
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

it('shows the placeholder while loading, then the recoloured canvas', () => {
  const { container } = render(<HudThemedImage src="/logo.png" alt="Quorvalix" className="home-logo" />);
  expect(container.firstElementChild!.className).toBe('hud-themed-image has-scanlines has-glow home-logo');
  expect(container.querySelector('.hud-themed-image__placeholder')).not.toBeNull();
  expect(images[0].crossOrigin).toBe('anonymous');

  act(() => images[0].onload!());
  const canvas = screen.getByRole('img', { name: 'Quorvalix' });
  expect(canvas).toHaveClass('hud-themed-image__canvas', 'is-loaded');
  expect((canvas as HTMLCanvasElement).width).toBe(4);
  expect(container.querySelector('.hud-themed-image__placeholder')).toBeNull();
});

it('falls back to the plain image when the pixels cannot be read, leaving no placeholder', () => {
  vi.spyOn(CanvasRenderingContext2D.prototype, 'getImageData').mockImplementation(() => {
    throw new DOMException('The operation is insecure.', 'SecurityError');
  });
  const { container } = render(
    <HudThemedImage src="https://elsewhere.example/a.png" alt="Art" scanlines={false} glow={false} />,
  );
  act(() => images[0].onload!());
  const fallback = screen.getByRole('img', { name: 'Art' });
  expect(fallback.tagName).toBe('IMG');
  expect(fallback.className).toBe('hud-themed-image__fallback is-loaded');
  expect(container.querySelector('.hud-themed-image__placeholder')).toBeNull();
  expect(container.firstElementChild!.className).toBe('hud-themed-image');
});

it('falls back when loading fails', () => {
  render(<HudThemedImage src="/missing.png" alt="Gone" />);
  act(() => images[0].onerror!());
  expect(screen.getByRole('img', { name: 'Gone' }).tagName).toBe('IMG');
});

it('ignores a load that completes after the source changed or the widget went away', () => {
  const view = render(<HudThemedImage src="/a.png" alt="A" />);
  const first = images[0];
  const onload = first.onload!;
  view.rerender(<HudThemedImage src="/b.png" alt="A" />);
  act(() => onload());
  expect(view.container.querySelector('.hud-themed-image__placeholder')).not.toBeNull();
  expect(first.onload).toBeNull();

  const second = images[1];
  const secondLoad = second.onload!;
  view.unmount();
  expect(() => secondLoad()).not.toThrow();
});
