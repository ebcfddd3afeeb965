import { useEffect, useRef } from 'react';
import { FrameClock, advanceScene, drawScene, pixelRatio, setUpScene, type Scene } from './background';

export function AnimatedBackground() {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const area = canvas?.parentElement?.parentElement; // the main area holding the wrapper
    const context = canvas?.getContext('2d');
    if (!canvas || !area || !context) return;

    let scene: Scene | null = null;
    let frame: number | null = null;
    const clock = new FrameClock();

    const setUp = () => {
      const width = area.clientWidth;
      const height = area.clientHeight;
      const ratio = pixelRatio(window.devicePixelRatio);
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
      canvas.style.width = `${width}px`;
      canvas.style.height = `${height}px`;
      context.setTransform(ratio, 0, 0, ratio, 0, 0);
      scene = setUpScene(width, height, Math.random, scene?.gridOffset ?? 0);
    };

    const tick = (now: number) => {
      frame = null;
      if (!scene) return;
      advanceScene(scene, clock.step(now));
      drawScene(context, scene);
      frame = window.requestAnimationFrame(tick);
    };

    const start = () => {
      if (frame !== null) return;
      clock.reset();
      frame = window.requestAnimationFrame(tick);
    };

    const stop = () => {
      if (frame !== null) window.cancelAnimationFrame(frame);
      frame = null;
    };

    const onVisibility = () => {
      if (document.visibilityState === 'hidden') stop();
      else start();
    };

    setUp();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(() => {
            // The first report only repeats the size the set-up already used.
            if (scene && scene.width === area.clientWidth && scene.height === area.clientHeight) return;
            setUp();
          }) : null;
    observer?.observe(area);
    document.addEventListener('visibilitychange', onVisibility);
    if (document.visibilityState !== 'hidden') start();

    return () => {
      stop();
      observer?.disconnect();
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, []);

  return (
    <div className="particle-background-wrap" aria-hidden="true">
      <canvas ref={canvasRef} className="particle-background" />
    </div>
  );
}
