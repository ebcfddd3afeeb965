import { useCallback, useEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react';
import { stepAmong } from './listKeys';
import { useDismiss } from './useDismiss';

/**
 * What a trigger with a list that drops from it (a drop-down's choices, a menu's items) needs for the
 * keyboard: the open state, opening onto an item, the arrows, Home and End among the items (`wrap`:
 * round at the ends, as menus do), Escape closing this list only, the focus back on the trigger when
 * the list hides around it, and Tab out closing it. Items are the list's elements of `itemRole`.
 */
export function usePopupList(itemRole: 'option' | 'menuitem', wrap: boolean) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  // The item to focus once the list is drawn open (opened from the keyboard; -1 the last), or null.
  const focusOnOpen = useRef<number | null>(null);
  const items = useCallback(
    () => [...(list.current?.querySelectorAll<HTMLElement>(`[role="${itemRole}"]`) ?? [])],
    [itemRole],
  );
  const close = useCallback(() => {
    setOpen(false);
    // The list hides: a focus inside it goes back to the trigger.
    if (list.current?.contains(document.activeElement)) trigger.current?.focus();
  }, []);
  useDismiss(root, close);

  useEffect(() => {
    if (!open || focusOnOpen.current === null) return;
    const all = items();
    all[focusOnOpen.current < 0 ? all.length - 1 : focusOnOpen.current]?.focus();
    focusOnOpen.current = null;
  }, [open, items]);

  const openAt = (index: number) => {
    focusOnOpen.current = index;
    setOpen(true);
  };

  const onListKey = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      // Closes this list only, not a dialog around it.
      event.stopPropagation();
      close();
      return;
    }
    const all = items();
    const next = stepAmong(event.key, all.indexOf(document.activeElement as HTMLElement), all.length, wrap);
    if (next === null) return;
    event.preventDefault();
    all[next].focus();
  };

  // Tab out of the open list closes it.
  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    const inside = event.relatedTarget instanceof Node && root.current?.contains(event.relatedTarget) === true;
    if (open && !inside) setOpen(false);
  };

  return { open, setOpen, root, trigger, list, close, openAt, onListKey, onBlur };
}
