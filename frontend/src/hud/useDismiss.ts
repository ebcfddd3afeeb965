import { useEffect, type RefObject } from 'react';

/**
 * While the widget is shown, a click outside `ref` or the Escape key calls `close`. The listeners
 * stay for the widget's whole life (open or not) and go with it.
 */
export function useDismiss(ref: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      const root = ref.current;
      if (root && event.target instanceof Node && root.contains(event.target)) return;
      close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    document.addEventListener('click', onClick);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('click', onClick);
      document.removeEventListener('keydown', onKey);
    };
  }, [ref, close]);
}
