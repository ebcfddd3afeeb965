import { describe, expect, it } from 'vitest';
import {
  FIRST_FRAME_MS,
  FrameClock,
  GRID_STEP,
  NODE_LIMIT,
  advanceScene,
  drawScanLine,
  drawScene,
  haloAt,
  pixelRatio,
  scanLineRows,
  setUpScene,
} from './background';

/** A repeatable random source. */
function seeded(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

describe('set-up', () => {
  it('keeps at most 46 nodes on a 3000 × 1500 area, all on grid points', () => {
    for (const seed of [1, 2, 3]) {
      const scene = setUpScene(3000, 1500, seeded(seed));
      expect(scene.nodes.length).toBe(NODE_LIMIT); // ~49 × 24 points at 5 % gives well over 46
      for (const node of scene.nodes) {
        expect(node.x % GRID_STEP).toBe(0);
        expect(node.y % GRID_STEP).toBe(0);
        expect(node.baseRadius).toBeGreaterThanOrEqual(1.4);
        expect(node.baseRadius).toBeLessThanOrEqual(3);
        expect(node.speed).toBeGreaterThanOrEqual(0.0015);
        expect(node.speed).toBeLessThanOrEqual(0.0035);
      }
    }
  });

  it('links only horizontal, vertical and diagonal neighbours, each pair once', () => {
    // Every point of a 7 × 5 grid a node and every chance taken: the largest possible set of links.
    const scene = setUpScene(340, 204, () => 0);
    expect(scene.nodes.length).toBe(35);
    const seen = new Set<string>();
    for (const { a, b } of scene.links) {
      expect(a).toBeLessThan(b);
      const dx = Math.abs(scene.nodes[a].x - scene.nodes[b].x) / GRID_STEP;
      const dy = Math.abs(scene.nodes[a].y - scene.nodes[b].y) / GRID_STEP;
      expect(Math.max(dx, dy)).toBe(1);
      seen.add(`${a}-${b}`);
    }
    expect(seen.size).toBe(scene.links.length);
    // 6 × 5 horizontal, 7 × 4 vertical, 2 × 6 × 4 diagonal pairs.
    expect(scene.links.length).toBe(30 + 28 + 48);
  });

  it('makes no node when the chance never hits, and starts the scan line above the top', () => {
    const scene = setUpScene(800, 600, () => 0.99, 12);
    expect(scene.nodes).toEqual([]);
    expect(scene.scanY).toBeCloseTo(-120);
    expect(scene.gridOffset).toBe(12);
  });

  it.each([
    [undefined, 1],
    [0, 1],
    [1.5, 1.5],
    [3, 2],
  ])('pixel ratio %s gives %s', (reported, expected) => {
    expect(pixelRatio(reported)).toBe(expected);
  });
});

describe('frames', () => {
  it('wraps the scan line back to −0.2 of the height once past 1.2', () => {
    const scene = setUpScene(1000, 100, () => 0.99);
    advanceScene(scene, 1000); // -20 + 35
    expect(scene.scanY).toBeCloseTo(15);
    advanceScene(scene, 2990); // 15 + 104.65: not yet past 120
    expect(scene.scanY).toBeCloseTo(119.65);
    advanceScene(scene, 20); // past 120
    expect(scene.scanY).toBeCloseTo(-20);
  });

  it('drifts the grid and pulses nodes by their speed', () => {
    const scene = setUpScene(200, 200, () => 0);
    const [first] = scene.nodes;
    const phase = first.phase;
    advanceScene(scene, 100);
    expect(scene.gridOffset).toBeCloseTo(0.6);
    expect(first.phase).toBeCloseTo(phase + first.speed * 100);
  });

  it('steps 16 ms on the first frame after a start or a resume, the real gap otherwise', () => {
    const clock = new FrameClock();
    expect(clock.step(5000)).toBe(FIRST_FRAME_MS);
    expect(clock.step(5033)).toBe(33);
    clock.reset(); // hidden, then shown again much later
    expect(clock.step(90_000)).toBe(FIRST_FRAME_MS);
    expect(clock.step(90_016)).toBe(16);
  });

  it('draws grid, links, the scan band and nodes, and leaves the line to its own layer', () => {
    const canvas = document.createElement('canvas');
    const context = canvas.getContext('2d')!;
    const scene = setUpScene(300, 200, () => 0.99);
    const node = { y: 0, phase: 1, speed: 0.002, baseRadius: 2 };
    scene.nodes = [
      { ...node, x: 0, magenta: true },
      { ...node, x: 68, magenta: false },
    ];
    scene.links = [{ a: 0, b: 1 }];
    drawScene(context, scene);

    const strokes = context
      .__getEvents()
      .filter((event) => event.type === 'strokeStyle')
      .map((event) => event.props.value);
    expect(strokes).toHaveLength(2);
    expect(strokes[0]).toBe('rgba(77, 238, 234, 0.05)'); // grid
    expect(strokes[1]).toMatch(/^rgba\(77, 238, 234, 0\.0\d+\)$/); // link
    expect(context.__getEvents().some((event) => event.type === 'fillRect')).toBe(true); // band
    const fills = context
      .__getEvents()
      .filter((event) => event.type === 'fillStyle')
      .map((event) => String(event.props.value));
    expect(fills.some((value) => value.startsWith('rgba(255, 61, 129'))).toBe(true);
  });

  it('moves the scan line by clearing only the rows it was drawn on', () => {
    const context = document.createElement('canvas').getContext('2d')!;
    const scene = setUpScene(300, 200, () => 0.99);
    scene.scanY = 40.3;
    expect(drawScanLine(context, scene, null)).toBe(40.3);
    expect(context.__getEvents().some((event) => event.type === 'clearRect')).toBe(false);
    scene.scanY = 43.8;
    drawScanLine(context, scene, 40.3);
    const cleared = context.__getEvents().filter((event) => event.type === 'clearRect');
    expect(cleared.map((event) => event.props)).toEqual([{ x: 0, y: 38, width: 300, height: 5 }]);
    const styles = context
      .__getEvents()
      .filter((event) => event.type === 'strokeStyle')
      .map((event) => event.props.value);
    expect(styles).toEqual(['rgba(77, 238, 234, 0.35)', 'rgba(77, 238, 234, 0.35)']);
  });

  // A 1 px stroke at y covers rows floor(y - 0.5) and floor(y + 0.5); both must be cleared.
  it.each([0, 0.5, 40, 40.3, 40.5, 40.99, -3.2, 199.5])('clears every row a line at %s covered', (y) => {
    const { top, height } = scanLineRows(y);
    expect(top).toBeLessThanOrEqual(Math.floor(y - 0.5));
    expect(top + height).toBeGreaterThan(Math.floor(y + 0.5));
  });
});

describe('logo halo', () => {
  it.each([
    [0, 0.55, 0.94],
    [650, 0.775, 1], // a quarter period: half-way, where ease-in-out crosses the middle
    [1300, 1, 1.06],
    [1950, 0.775, 1],
    [2600, 0.55, 0.94],
    [2600 * 7 + 1300, 1, 1.06], // periodic
  ])('at %s ms has opacity %s and scale %s', (elapsed, opacity, scale) => {
    const halo = haloAt(elapsed);
    expect(halo.opacity).toBeCloseTo(opacity, 3);
    expect(halo.scale).toBeCloseTo(scale, 3);
  });

  it('eases: slow near the ends of each half, fast in the middle', () => {
    const step = (from: number) => haloAt(from + 65).opacity - haloAt(from).opacity;
    expect(step(0)).toBeLessThan(step(585) / 3);
    expect(haloAt(1300 + 325).opacity).toBeCloseTo(haloAt(1300 - 325).opacity, 6); // falls as it rose
  });
});
