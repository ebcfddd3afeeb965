// Geometry and drawing of the animated background, kept free of the DOM so it can be tested.

export const GRID_STEP = 68;
export const NODE_CHANCE = 0.05;
export const NODE_LIMIT = 46;
export const LINK_DISTANCE = GRID_STEP * 1.6;
export const LINK_CHANCE = 0.5;
export const MAGENTA_SHARE = 0.18;
export const GRID_DRIFT = 0.006; // px per ms
export const SCAN_SPEED = 0.035; // px per ms
export const SCAN_BAND = 0.22; // of the height, each side of the line
export const SCAN_START = -0.2; // of the height
export const SCAN_END = 1.2; // of the height
export const PIXEL_RATIO_CAP = 2;
export const FIRST_FRAME_MS = 16;
/** The background is drawn this often, moved on each time by the real time elapsed. In a
 * software-painted view every drawing repaints what it changed, at a cost that grows with the area,
 * so the drawing rate is what an idle launcher costs. */
export const DRAW_INTERVAL_MS = 100;
/** Only the scan line, the one fast mover (3.5 px a drawing), is drawn at every drawing, on a canvas
 * of its own, so that most drawings repaint a few rows. The slow layers — grid (1.2 px between
 * scene drawings), links, nodes, the scan band and the logo's halo — change pixels all over the main
 * area, and are drawn at every second drawing: five times a second, still smooth at their speeds. */
export const SCENE_EVERY_DRAWINGS = 2;

export interface BackgroundNode {
  x: number;
  y: number;
  phase: number;
  speed: number;
  magenta: boolean;
  baseRadius: number;
}

export interface BackgroundLink {
  a: number;
  b: number;
}

export interface Scene {
  width: number;
  height: number;
  nodes: BackgroundNode[];
  links: BackgroundLink[];
  scanY: number;
  gridOffset: number;
  /** ms of animation time so far: the clock of the page's other slow motion (the logo's halo). */
  elapsed: number;
}

export type Random = () => number;

export function pixelRatio(devicePixelRatio: number | undefined): number {
  const ratio = devicePixelRatio && devicePixelRatio > 0 ? devicePixelRatio : 1;
  return Math.min(PIXEL_RATIO_CAP, ratio);
}

/** Builds new nodes and links for a w × h area; the grid drift carries over from `gridOffset`. */
export function setUpScene(width: number, height: number, random: Random = Math.random, gridOffset = 0): Scene {
  const columns = Math.ceil(width / GRID_STEP) + 1;
  const rows = Math.ceil(height / GRID_STEP) + 1;
  let nodes: BackgroundNode[] = [];
  for (let i = 0; i <= columns; i++) {
    for (let j = 0; j <= rows; j++) {
      if (random() >= NODE_CHANCE) continue;
      nodes.push({
        x: i * GRID_STEP,
        y: j * GRID_STEP,
        phase: random() * Math.PI * 2,
        speed: 0.0015 + 0.002 * random(),
        magenta: random() < MAGENTA_SHARE,
        baseRadius: 1.4 + 1.6 * random(),
      });
    }
  }
  if (nodes.length > NODE_LIMIT) {
    for (let i = nodes.length - 1; i > 0; i--) {
      const j = Math.floor(random() * (i + 1));
      [nodes[i], nodes[j]] = [nodes[j], nodes[i]];
    }
    nodes = nodes.slice(0, NODE_LIMIT);
  }
  const links: BackgroundLink[] = [];
  for (let a = 0; a < nodes.length; a++) {
    for (let b = a + 1; b < nodes.length; b++) {
      const distance = Math.hypot(nodes[a].x - nodes[b].x, nodes[a].y - nodes[b].y);
      if (distance < LINK_DISTANCE && random() < LINK_CHANCE) links.push({ a, b });
    }
  }
  return { width, height, nodes, links, scanY: SCAN_START * height, gridOffset, elapsed: 0 };
}

/** Moves the scene on by `dt` ms. */
export function advanceScene(scene: Scene, dt: number): void {
  scene.elapsed += dt;
  scene.gridOffset += GRID_DRIFT * dt;
  scene.scanY += SCAN_SPEED * dt;
  if (scene.scanY > SCAN_END * scene.height) scene.scanY = SCAN_START * scene.height;
  for (const node of scene.nodes) node.phase += node.speed * dt;
}

/** Frame timing: the first frame after a start or resume steps 16 ms, later ones the real gap. */
export class FrameClock {
  private last: number | null = null;

  step(now: number): number {
    const dt = this.last === null ? FIRST_FRAME_MS : now - this.last;
    this.last = now;
    return dt;
  }

  reset(): void {
    this.last = null;
  }
}

const CYAN = '77, 238, 234';
const MAGENTA = '255, 61, 129';

/** Draws the slow layers: grid, links, the scan line's glow band, nodes. The context is already
 * scaled to CSS pixels. */
export function drawScene(context: CanvasRenderingContext2D, scene: Scene): void {
  const { width: w, height: h } = scene;
  context.clearRect(0, 0, w, h);

  context.beginPath();
  context.lineWidth = 1;
  context.strokeStyle = `rgba(${CYAN}, 0.05)`;
  for (let x = 0; x <= w; x += GRID_STEP) {
    context.moveTo(x + 0.5, 0);
    context.lineTo(x + 0.5, h);
  }
  const drift = ((scene.gridOffset % GRID_STEP) + GRID_STEP) % GRID_STEP;
  for (let k = -GRID_STEP; k <= h + GRID_STEP; k += GRID_STEP) {
    const y = k + drift + 0.5;
    context.moveTo(0, y);
    context.lineTo(w, y);
  }
  context.stroke();

  for (const { a, b } of scene.links) {
    const from = scene.nodes[a];
    const to = scene.nodes[b];
    const alpha = 0.04 + 0.05 * (0.5 + 0.5 * Math.sin(from.phase + to.phase));
    context.beginPath();
    context.strokeStyle = `rgba(${CYAN}, ${alpha})`;
    context.lineWidth = 1;
    context.moveTo(from.x, from.y);
    context.lineTo(to.x, to.y);
    context.stroke();
  }

  const band = SCAN_BAND * h;
  const y = scene.scanY;
  const glow = context.createLinearGradient(0, y - band, 0, y + band);
  glow.addColorStop(0, `rgba(${CYAN}, 0)`);
  glow.addColorStop(0.5, `rgba(${CYAN}, 0.05)`);
  glow.addColorStop(1, `rgba(${CYAN}, 0)`);
  context.fillStyle = glow;
  context.fillRect(0, y - band, w, band * 2);

  for (const node of scene.nodes) {
    const s = 0.5 + 0.5 * Math.sin(node.phase);
    const alpha = 0.25 + 0.55 * s;
    const radius = node.baseRadius * (0.8 + 0.5 * s);
    const colour = node.magenta ? MAGENTA : CYAN;
    const halo = context.createRadialGradient(node.x, node.y, 0, node.x, node.y, radius * 5);
    halo.addColorStop(0, `rgba(${colour}, ${0.35 * alpha})`);
    halo.addColorStop(1, `rgba(${colour}, 0)`);
    context.fillStyle = halo;
    context.beginPath();
    context.arc(node.x, node.y, radius * 5, 0, Math.PI * 2);
    context.fill();
    context.fillStyle = `rgba(${colour}, ${alpha})`;
    context.beginPath();
    context.arc(node.x, node.y, radius, 0, Math.PI * 2);
    context.fill();
  }
}

/** Rows cleared around a line drawn at y: the one or two rows its 1 px stroke covers, and a margin. */
export function scanLineRows(y: number): { top: number; height: number } {
  return { top: Math.floor(y) - 2, height: 5 };
}

/** Draws the scan line on its own layer: clears it where it was drawn last (`previousY`, null on a
 * blank canvas) and draws it at the scene's position, which it returns for the next drawing. */
export function drawScanLine(context: CanvasRenderingContext2D, scene: Scene, previousY: number | null): number {
  if (previousY !== null) {
    const { top, height } = scanLineRows(previousY);
    context.clearRect(0, top, scene.width, height);
  }
  const y = scene.scanY;
  context.beginPath();
  context.strokeStyle = `rgba(${CYAN}, 0.35)`;
  context.lineWidth = 1;
  context.moveTo(0, y);
  context.lineTo(scene.width, y);
  context.stroke();
  return y;
}

// The logo's halo breathes on the background's clock, so its repaints fall into the scene's drawings.
export const HALO_PERIOD_MS = 2600;
export const HALO_LOW = { opacity: 0.55, scale: 0.94 };
export const HALO_HIGH = { opacity: 1, scale: 1.06 };

/** CSS `ease-in-out`, cubic-bezier(0.42, 0, 0.58, 1), at progress p in 0 … 1. */
export function easeInOut(p: number): number {
  const curve = (t: number, a: number, b: number) =>
    3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 32; i++) {
    const mid = (lo + hi) / 2;
    if (curve(mid, 0.42, 0.58) < p) lo = mid;
    else hi = mid;
  }
  return curve((lo + hi) / 2, 0, 1);
}

export interface Halo {
  opacity: number;
  scale: number;
}

/**
 * The custom properties that carry the halo to the home page's logo (HomePage.css reads them);
 * set on an element that holds the page.
 */
export const HALO_PROPERTIES = { opacity: '--halo-opacity', scale: '--halo-scale' } as const;

export function setHaloProperties(element: HTMLElement | null, halo: Halo): void {
  element?.style.setProperty(HALO_PROPERTIES.opacity, halo.opacity.toFixed(3));
  element?.style.setProperty(HALO_PROPERTIES.scale, halo.scale.toFixed(4));
}

/** The halo at `elapsed` ms: low at the start and end of its period, high half-way, eased both ways. */
export function haloAt(elapsed: number): Halo {
  const cycle = (((elapsed % HALO_PERIOD_MS) + HALO_PERIOD_MS) % HALO_PERIOD_MS) / HALO_PERIOD_MS;
  const rising = cycle < 0.5;
  const p = easeInOut(rising ? cycle * 2 : (cycle - 0.5) * 2);
  const [from, to] = rising ? [HALO_LOW, HALO_HIGH] : [HALO_HIGH, HALO_LOW];
  return { opacity: from.opacity + (to.opacity - from.opacity) * p, scale: from.scale + (to.scale - from.scale) * p };
}
