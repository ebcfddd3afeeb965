import { useEffect, useRef, useState } from 'react';
import { cx } from './classNames';
import { canvasSize, isSvgSource, parseRgb, recolourPixels, type Rgb } from './recolour';
import './HudThemedImage.css';

export interface HudThemedImageProps {
  src: string;
  alt: string;
  lowColor?: string;
  highColor?: string;
  intensity?: number;
  scanlines?: boolean;
  glow?: boolean;
  className?: string;
}

type Status = 'loading' | 'loaded' | 'failed';

/** Lets the page compute the colour, so tokens and colour names work too. */
function resolveColour(colour: string): Rgb {
  const probe = document.createElement('span');
  probe.style.display = 'none';
  probe.style.color = colour;
  document.body.appendChild(probe);
  try {
    return parseRgb(getComputedStyle(probe).color);
  } catch {
    return [0, 0, 0];
  } finally {
    probe.remove();
  }
}

export function HudThemedImage({
  src,
  alt,
  lowColor = 'var(--bg)',
  highColor = 'var(--cyan)',
  intensity = 1,
  scanlines = true,
  glow = true,
  className,
}: HudThemedImageProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [status, setStatus] = useState<Status>('loading');

  useEffect(() => {
    let current = true;
    setStatus('loading');
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.onload = () => {
      if (!current) return;
      const canvas = canvasRef.current;
      const context = canvas?.getContext('2d');
      if (!canvas || !context) {
        setStatus('failed');
        return;
      }
      try {
        const { width, height } = canvasSize(image.naturalWidth, image.naturalHeight, isSvgSource(src));
        canvas.width = width;
        canvas.height = height;
        context.drawImage(image, 0, 0, width, height);
        // Throws for a cross-origin image that refuses to be read.
        const pixels = context.getImageData(0, 0, width, height);
        recolourPixels(pixels.data, resolveColour(lowColor), resolveColour(highColor), intensity);
        context.putImageData(pixels, 0, 0);
        setStatus('loaded');
      } catch {
        setStatus('failed');
      }
    };
    image.onerror = () => {
      if (current) setStatus('failed');
    };
    image.src = src;
    return () => {
      current = false;
      image.onload = null;
      image.onerror = null;
    };
  }, [src, lowColor, highColor, intensity]);

  return (
    <div className={cx('hud-themed-image', scanlines && 'has-scanlines', glow && 'has-glow', className)}>
      {status === 'failed' ? (
        <img className="hud-themed-image__fallback is-loaded" src={src} alt={alt} />
      ) : (
        <canvas
          ref={canvasRef}
          className={cx('hud-themed-image__canvas', status === 'loaded' && 'is-loaded')}
          role="img"
          aria-label={alt}
        />
      )}
      {status === 'loading' && <div className="hud-themed-image__placeholder" aria-hidden="true" />}
    </div>
  );
}
