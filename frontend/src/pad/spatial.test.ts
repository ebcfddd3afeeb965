import { afterEach, describe, expect, it } from 'vitest';
import { place } from './padStub';
import { distanceTowards, focusableIn, moveFocus, navigationScope, type Direction } from './spatial';

function button(name: string, box: [number, number, number, number], parent: Element = document.body) {
  const element = document.createElement('button');
  element.textContent = name;
  parent.append(element);
  place(element, ...box);
  return element;
}

afterEach(() => {
  document.body.replaceChildren();
});

describe('distance towards a direction', () => {
  const from = { left: 100, right: 200, top: 100, bottom: 140 };
  it.each([
    ['right behind, below', 'down', { left: 100, right: 200, top: 150, bottom: 190 }, 10],
    ['below but off to the side', 'down', { left: 300, right: 400, top: 150, bottom: 190 }, 10 + 2 * 100],
    ['borders meeting count as beyond', 'down', { left: 100, right: 200, top: 139.5, bottom: 180 }, 0],
    ['overlapping the row is not below', 'down', { left: 100, right: 200, top: 120, bottom: 160 }, null],
    ['above is not below', 'down', { left: 100, right: 200, top: 20, bottom: 60 }, null],
    ['above, going up', 'up', { left: 100, right: 200, top: 20, bottom: 60 }, 40],
    ['to the right in the same row', 'right', { left: 260, right: 300, top: 100, bottom: 140 }, 60],
    ['to the left, a row lower', 'left', { left: 0, right: 50, top: 150, bottom: 190 }, 50 + 2 * 10],
    ['to the left, going right', 'right', { left: 0, right: 50, top: 100, bottom: 140 }, null],
  ] as const)('%s', (_, direction, to, expected) => {
    const distance = distanceTowards(from, to, direction as Direction);
    if (expected === null) expect(distance).toBeNull();
    else expect(distance).toBeCloseTo(expected, -1); // give or take the centres' tie-break
  });
});

describe('moving the focus', () => {
  // A sidebar of three, a row of two actions at the bottom right, a settings column in between.
  function layout() {
    const home = button('home', [14, 106, 52, 52]);
    const changelog = button('changelog', [14, 178, 52, 52]);
    const settings = button('settings', [14, 250, 52, 52]);
    const language = button('language', [782, 251, 200, 40]);
    const motion = button('motion', [782, 357, 200, 40]);
    const label = document.createElement('label');
    const toggle = document.createElement('input');
    toggle.type = 'checkbox';
    label.append(toggle);
    document.body.append(label);
    place(label, 924, 480, 58, 26);
    place(toggle, 924, 480, 1, 1); // visually hidden: its label is what the player sees
    const menu = button('menu', [930, 625, 50, 44]);
    const play = button('play', [990, 625, 240, 44]);
    return { home, changelog, settings, language, motion, toggle, menu, play };
  }

  it('moves one control per press, whichever the layout', () => {
    const c = layout();
    const steps: Array<[HTMLElement, Direction, HTMLElement]> = [
      [c.home, 'down', c.changelog],
      [c.changelog, 'down', c.settings],
      [c.changelog, 'up', c.home],
      [c.settings, 'right', c.language],
      [c.language, 'down', c.motion],
      [c.motion, 'down', c.toggle],
      [c.toggle, 'down', c.menu],
      [c.menu, 'right', c.play],
      [c.play, 'up', c.toggle],
      [c.language, 'left', c.settings],
    ];
    for (const [from, direction, to] of steps) {
      from.focus();
      expect(moveFocus(direction)).toBe(true);
      expect(document.activeElement, `${from.textContent || 'switch'} ${direction}`).toBe(to);
    }
  });

  it('stays put at an edge, and a first press with nothing focused lands where the page says to start, else on the current page', () => {
    const c = layout();
    c.home.focus();
    expect(moveFocus('up')).toBe(false);
    expect(document.activeElement).toBe(c.home);

    c.home.blur();
    c.settings.setAttribute('aria-current', 'page');
    expect(moveFocus('down')).toBe(true);
    expect(document.activeElement).toBe(c.settings);

    const start = document.createElement('div');
    start.dataset.focusStart = '';
    document.body.append(start);
    start.append(c.menu, c.play);
    c.settings.blur();
    expect(moveFocus('left')).toBe(true);
    expect(document.activeElement).toBe(c.menu);
  });

  it('keeps to the open dialog, and to an open list inside it; leaves out what cannot take the focus', () => {
    const c = layout();
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    document.body.append(dialog);
    place(dialog, 400, 200, 480, 300);
    const cancel = button('cancel', [420, 440, 100, 40], dialog);
    const confirm = button('confirm', [540, 440, 100, 40], dialog);
    const disabled = button('disabled', [660, 440, 100, 40], dialog);
    disabled.disabled = true;
    const skipped = button('skipped', [780, 440, 80, 40], dialog);
    skipped.tabIndex = -1;
    const list = document.createElement('div');
    list.setAttribute('role', 'listbox');
    dialog.append(list);
    const first = button('first', [420, 260, 200, 30], list);
    const second = button('second', [420, 290, 200, 30], list);

    expect(navigationScope(c.play)).toBe(dialog);
    expect(focusableIn(dialog)).toEqual([cancel, confirm, first, second]);
    // From behind the dialog, the first press brings the focus into it.
    c.play.focus();
    moveFocus('right');
    expect(document.activeElement).toBe(cancel);
    moveFocus('right');
    expect(document.activeElement).toBe(confirm);
    expect(moveFocus('right')).toBe(false);

    first.focus();
    expect(navigationScope()).toBe(list);
    moveFocus('down');
    expect(document.activeElement).toBe(second);
    expect(moveFocus('down')).toBe(false); // the dialog's buttons lie below, outside the list

    // A closed dialog (inert, as the modal keeps it) holds nothing.
    dialog.setAttribute('inert', '');
    expect(navigationScope(c.play)).toBe(document.body);
  });
});
