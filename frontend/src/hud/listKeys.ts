/**
 * Where a key moves the focus among `count` items of an open list from item `at` (-1: none yet), or
 * null for a key that does not move it. Menus wrap around at their ends; a list of choices stops.
 */
export function stepAmong(key: string, at: number, count: number, wrap: boolean): number | null {
  if (count === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return wrap ? (at + 1) % count : Math.min(at + 1, count - 1);
    case 'ArrowUp':
      if (at < 0) return count - 1;
      return wrap ? (at - 1 + count) % count : Math.max(at - 1, 0);
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}
