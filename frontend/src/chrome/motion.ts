// When the page may move: only while its window is shown and has the focus. While the player is
// in another window (usually the game) or the launcher is minimised, nothing is redrawn.

export interface MotionState {
  visible: boolean;
  focused: boolean;
}

export function motionAllowed(state: MotionState): boolean {
  return state.visible && state.focused;
}

export function readMotionState(): MotionState {
  return { visible: document.visibilityState !== 'hidden', focused: document.hasFocus() };
}

/** Calls `onChange` with the new verdict whenever the window is shown, hidden, focused or left.
 * Returns the function that stops watching. */
export function watchMotion(onChange: (allowed: boolean) => void): () => void {
  let allowed = motionAllowed(readMotionState());
  const update = () => {
    const now = motionAllowed(readMotionState());
    if (now === allowed) return;
    allowed = now;
    onChange(now);
  };
  document.addEventListener('visibilitychange', update);
  window.addEventListener('focus', update);
  window.addEventListener('blur', update);
  return () => {
    document.removeEventListener('visibilitychange', update);
    window.removeEventListener('focus', update);
    window.removeEventListener('blur', update);
  };
}
