// Stand-ins for page tests: the Gamepad API with one pad whose state a test sets, and the layout
// jsdom does not do.

export interface PadStateSpec {
  /** Indices of the buttons held down. */
  buttons?: number[];
  /** Analogue values of buttons, by index (triggers). */
  values?: Record<number, number>;
  axes?: number[];
}

export function padState({ buttons = [], values = {}, axes = [0, 0, 0, 0] }: PadStateSpec = {}): Gamepad {
  const list = Array.from({ length: 17 }, (_, index) => {
    const pressed = buttons.includes(index);
    const value = values[index] ?? (pressed ? 1 : 0);
    return { pressed, touched: pressed || value > 0, value };
  });
  return {
    id: 'test pad',
    index: 0,
    connected: true,
    mapping: 'standard',
    timestamp: 0,
    axes,
    buttons: list,
  } as unknown as Gamepad;
}

export interface FakePads {
  /** The pad from now on (connected). */
  set(state: Gamepad): void;
  connect(): void;
  disconnect(): void;
  restore(): void;
}

/** Installs `navigator.getGamepads` answering one pad, connected when `initial` is given. */
export function connectPad(initial: Gamepad | null): FakePads {
  let pad: Gamepad | null = initial;
  const original = Object.getOwnPropertyDescriptor(navigator, 'getGamepads');
  Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => [pad] });
  const announce = (type: string) => window.dispatchEvent(new Event(type));
  if (initial) announce('gamepadconnected');
  return {
    set(state) {
      pad = state;
    },
    connect() {
      pad = pad ?? padState();
      announce('gamepadconnected');
    },
    disconnect() {
      pad = null;
      announce('gamepaddisconnected');
    },
    restore() {
      if (original) Object.defineProperty(navigator, 'getGamepads', original);
      else delete (navigator as { getGamepads?: unknown }).getGamepads;
    },
  };
}

/** Gives `element` a box, as layout would. */
export function place(element: Element, left: number, top: number, width: number, height: number): void {
  const box = new DOMRect(left, top, width, height);
  element.getBoundingClientRect = () => box;
  element.getClientRects = () => [box] as unknown as DOMRectList;
}
