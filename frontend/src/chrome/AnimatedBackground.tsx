import { type RefObject, useEffect, useRef } from 'react';
import {
  DRAW_INTERVAL_MS,
  FrameClock,
  SCENE_EVERY_DRAWINGS,
  advanceScene,
  drawScanLine,
  drawScene,
  haloAt,
  pixelRatio,
  setUpScene,
  type Halo,
  type Scene,
} from './background';
import { backgroundMoves, currentMotion, watchMotion, type Motion } from '../motion/motion';

interface AnimatedBackgroundProps {
  /** The area the background fills and follows in size. */
  area: RefObject<HTMLElement | null>;
  /** The halo behind the home page's logo, on the background's clock, at each slow drawing. */
  onHalo: (halo: Halo) => void;
}

export function AnimatedBackground({ area: areaRef, onHalo }: AnimatedBackgroundProps) {
  const sceneRef = useRef<HTMLCanvasElement>(null);
  const lineRef = useRef<HTMLCanvasElement>(null);
  // The latest callback, without starting the drawing loop again when it changes.
  const haloRef = useRef(onHalo);
  haloRef.current = onHalo;

  useEffect(() => {
    const area = areaRef.current;
    const sceneContext = sceneRef.current?.getContext('2d');
    const lineContext = lineRef.current?.getContext('2d');
    if (!area || !sceneContext || !lineContext) return;

    let scene: Scene | null = null;
    // Between drawings the loop sleeps on a timer rather than asking for every display refresh: a
    // refresh asked for costs a rendering update even when nothing is drawn.
    let frame: number | null = null;
    let wake: ReturnType<typeof setTimeout> | null = null;
    const clock = new FrameClock();
    // Where the scan line was drawn last (null: its canvas is blank), and how many drawings are
    // left before the slow layers are drawn again (0: at the next one).
    let lineY: number | null = null;
    let drawingsToScene = 0;

    // One drawing: the scan line, and every few drawings the slow layers with the halo behind the
    // home page's logo, which follows the same clock.
    const draw = () => {
      if (!scene) return;
      if (drawingsToScene === 0) {
        drawScene(sceneContext, scene);
        haloRef.current(haloAt(scene.elapsed));
        drawingsToScene = SCENE_EVERY_DRAWINGS;
      }
      drawingsToScene--;
      lineY = drawScanLine(lineContext, scene, lineY);
    };

    const setUp = () => {
      const width = area.clientWidth;
      const height = area.clientHeight;
      const ratio = pixelRatio(window.devicePixelRatio);
      for (const context of [sceneContext, lineContext]) {
        const { canvas } = context;
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
        canvas.style.width = `${width}px`;
        canvas.style.height = `${height}px`;
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
      }
      scene = setUpScene(width, height, Math.random, scene?.gridOffset ?? 0);
      // A resized canvas is blank: show the new scene at once, moving or not.
      lineY = null;
      drawingsToScene = 0;
      draw();
    };

    const moving = () => frame !== null || wake !== null;

    // One drawing at a display refresh, the scene moved on by the real time since the last one.
    const tick = (now: number) => {
      frame = null;
      if (!scene) return;
      advanceScene(scene, clock.step(now));
      draw();
      wake = setTimeout(() => {
        wake = null;
        frame = window.requestAnimationFrame(tick);
      }, DRAW_INTERVAL_MS);
    };

    const start = () => {
      if (moving()) return;
      clock.reset();
      drawingsToScene = 0;
      frame = window.requestAnimationFrame(tick);
    };

    // The last drawing stays on the canvases: a still picture, whatever stopped it.
    const stop = () => {
      if (frame !== null) window.cancelAnimationFrame(frame);
      if (wake !== null) clearTimeout(wake);
      frame = null;
      wake = null;
    };

    setUp();
    const observer =
      typeof ResizeObserver === 'function'
        ? new ResizeObserver(() => {
            // The first report only repeats the size the set-up already used.
            if (scene && scene.width === area.clientWidth && scene.height === area.clientHeight) return;
            setUp();
          })
        : null;
    observer?.observe(area);
    const follow = (motion: Motion) => (backgroundMoves(motion) ? start() : stop());
    const unwatch = watchMotion(follow);
    follow(currentMotion());

    return () => {
      stop();
      observer?.disconnect();
      unwatch();
    };
  }, [areaRef]);

  return (
    <div className="particle-background-wrap" aria-hidden="true">
      <canvas ref={sceneRef} className="particle-background" />
      <canvas ref={lineRef} className="particle-background" />
    </div>
  );
}
