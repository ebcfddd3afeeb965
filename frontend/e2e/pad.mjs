// A controller for the real window: a pad in the standard mapping that the page reads through
// navigator.getGamepads, its buttons and stick set through WebDriver. (There is no input device in
// this machine's containers for the engine's own pad reading to find.)

/** Buttons of the standard mapping. */
export const PAD = {
  a: 0,
  b: 1,
  x: 2,
  y: 3,
  lb: 4,
  rb: 5,
  lt: 6,
  rt: 7,
  start: 9,
  up: 12,
  down: 13,
  left: 14,
  right: 15,
};

/** Connects the pad in the page (again after a reload). */
export async function installTestPad(driver) {
  await driver.executeScript(`
    const idle = () => ({ pressed: false, touched: false, value: 0 });
    const pad = {
      id: 'test pad (standard mapping)', index: 0, connected: true, mapping: 'standard', timestamp: 0,
      axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, idle),
    };
    const touch = () => { pad.timestamp = performance.now(); };
    window.__testPad = {
      hold(button) { pad.buttons[button] = { pressed: true, touched: true, value: 1 }; touch(); },
      release(button) { pad.buttons[button] = idle(); touch(); },
      stick(x, y) { pad.axes = [x, y, 0, 0]; touch(); },
      // Held for a few frames, then let go: one press.
      tap(button) {
        this.hold(button);
        return new Promise((resolve) => setTimeout(() => { this.release(button); setTimeout(resolve, 60); }, 60));
      },
    };
    Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => [pad] });
    window.dispatchEvent(new Event('gamepadconnected'));`);
}

/** One press of `button`, resolved once the page has read it and its release. */
export function tapPad(driver, button) {
  return driver.executeAsyncScript(
    'const [button, done] = arguments; window.__testPad.tap(button).then(done);',
    button,
  );
}
