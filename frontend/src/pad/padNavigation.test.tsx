import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PadHint } from './PadHint';
import { PAIR_WINDOW_MS, ownPadNavigation } from './padNavigation';
import { connectPad, padState, place, type FakePads } from './padStub';

const FRAME_MS = 16;

let pads: FakePads;
let stop: () => void;
const handlers = { goHome: vi.fn(), switchPage: vi.fn() };

/** Holds `buttons` for a frame, then lets go for a frame: one press. */
function press(...buttons: number[]) {
  act(() => {
    pads.set(padState({ buttons }));
    vi.advanceTimersByTime(FRAME_MS);
    pads.set(padState());
    vi.advanceTimersByTime(FRAME_MS);
  });
}

function row(...names: string[]) {
  return names.map((name, index) => {
    const button = document.createElement('button');
    button.textContent = name;
    document.body.append(button);
    place(button, 100 + index * 120, 100, 100, 40);
    return button;
  });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'performance', 'setTimeout'] });
  pads = connectPad(padState());
  stop = ownPadNavigation(handlers);
});

afterEach(() => {
  stop();
  pads.restore();
  vi.useRealTimers();
  vi.clearAllMocks();
  document.body.replaceChildren();
});

const D = { a: 0, b: 1, lb: 4, rb: 5, rt: 7, start: 9, up: 12, down: 13, left: 14, right: 15 };

describe('the pad drives the page', () => {
  it('moves the focus one control per press and activates the focused one with A', () => {
    const [first, second] = row('first', 'second');
    const clicked = vi.fn();
    second.addEventListener('click', clicked);
    press(D.right); // nothing focused: the first press shows where the focus is
    expect(document.activeElement).toBe(first);
    press(D.right);
    expect(document.activeElement).toBe(second);
    press(D.a);
    expect(clicked).toHaveBeenCalledTimes(1);
  });

  it('leaves a direction to the control that uses it, and steps a slider', () => {
    const [tab, other] = row('tab', 'other');
    tab.addEventListener('keydown', (event) => {
      if (event.key === 'ArrowRight') event.preventDefault();
    });
    tab.focus();
    press(D.right);
    expect(document.activeElement).toBe(tab);

    const slider = document.createElement('input');
    Object.assign(slider, { type: 'range', min: '0', max: '10', value: '5' });
    document.body.append(slider);
    place(slider, 100, 200, 200, 20);
    const changed = vi.fn();
    slider.addEventListener('input', () => changed(slider.value));
    slider.focus();
    press(D.right);
    press(D.right);
    press(D.left);
    expect(changed.mock.calls).toEqual([['6'], ['7'], ['6']]);
    press(D.up);
    expect(document.activeElement).toBe(tab);
    expect(other).not.toBe(document.activeElement);
  });

  it('up and down pass a closed drop-down by (no opening it), go to an open list, and scroll long text', () => {
    const [trigger] = row('trigger');
    const [below] = row('below');
    place(below, 100, 200, 100, 40);
    const keys: string[] = [];
    trigger.addEventListener('keydown', (event) => {
      keys.push(event.key);
      event.preventDefault(); // as a drop-down does: the arrows would open it
    });
    trigger.focus();
    press(D.down);
    expect(document.activeElement).toBe(below);
    expect(keys).toEqual([]);

    const list = document.createElement('div');
    list.setAttribute('role', 'listbox');
    const option = document.createElement('button');
    option.tabIndex = -1;
    list.append(option);
    document.body.append(list);
    const listKeys = vi.fn((event: KeyboardEvent) => event.preventDefault());
    list.addEventListener('keydown', listKeys);
    option.focus();
    press(D.down);
    expect(listKeys).toHaveBeenCalledTimes(1);
    expect(document.activeElement).toBe(option);

    const notes = document.createElement('div');
    notes.tabIndex = 0;
    notes.style.overflowY = 'auto';
    document.body.append(notes);
    place(notes, 100, 300, 400, 200);
    Object.defineProperties(notes, { scrollHeight: { value: 500 }, clientHeight: { value: 200 } });
    notes.focus();
    press(D.down);
    press(D.down);
    press(D.down);
    expect(notes.scrollTop).toBe(300); // 120, 240, then the last 60
    expect(document.activeElement).toBe(notes);
    press(D.up);
    expect(notes.scrollTop).toBe(180);
  });

  it('B closes what is open with Escape, and with nothing open goes home', () => {
    const [button] = row('button');
    const escapes = vi.fn();
    document.addEventListener('keydown', (event) => event.key === 'Escape' && escapes());
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    dialog.append(button);
    document.body.append(dialog);
    place(dialog, 0, 0, 500, 300);
    button.focus();
    press(D.b);
    expect(escapes).toHaveBeenCalledTimes(1);
    expect(handlers.goHome).not.toHaveBeenCalled();

    dialog.remove();
    press(D.b);
    expect(handlers.goHome).toHaveBeenCalledTimes(1);
  });

  it('Start goes home, the shoulders switch pages (not over a dialog), the triggers switch tabs', () => {
    press(D.start);
    expect(handlers.goHome).toHaveBeenCalledTimes(1);
    press(D.rb);
    press(D.lb);
    expect(handlers.switchPage.mock.calls).toEqual([[1], [-1]]);

    const list = document.createElement('div');
    list.setAttribute('role', 'tablist');
    const tabs = ['General', 'Game'].map((name, index) => {
      const tab = document.createElement('button');
      tab.setAttribute('role', 'tab');
      tab.setAttribute('aria-selected', String(index === 0));
      tab.textContent = name;
      list.append(tab);
      return tab;
    });
    document.body.append(list);
    const chosen = vi.fn();
    tabs[1].addEventListener('click', chosen);
    press(D.rt);
    expect(chosen).toHaveBeenCalledTimes(1);
    expect(document.activeElement).toBe(tabs[1]);

    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    dialog.setAttribute('aria-modal', 'true');
    document.body.append(dialog);
    place(dialog, 0, 0, 500, 300);
    press(D.rb);
    expect(handlers.switchPage).toHaveBeenCalledTimes(2);
  });

  it("leaves the page alone while long work's overlay or a dialog is open: no page switch, no going home", () => {
    for (const open of ['hud-blocking-overlay', 'dialog']) {
      const element = document.createElement('div');
      if (open === 'dialog') {
        element.setAttribute('role', 'dialog');
        element.setAttribute('aria-modal', 'true');
      } else {
        element.className = open;
      }
      document.body.append(element);
      place(element, 0, 0, 500, 300);
      press(D.start);
      press(D.rb);
      press(D.b);
      expect(handlers.goHome, open).not.toHaveBeenCalled();
      expect(handlers.switchPage, open).not.toHaveBeenCalled();
      element.remove();
    }
  });

  it('sends the runner its keys while it is open, held as long as the button is', () => {
    const overlay = document.createElement('div');
    overlay.className = 'easter-egg-overlay';
    document.body.append(overlay);
    const keys: string[] = [];
    const log = (event: KeyboardEvent) => keys.push(`${event.type} ${event.key}`);
    window.addEventListener('keydown', log);
    window.addEventListener('keyup', log);
    act(() => {
      pads.set(padState({ buttons: [D.down] }));
      vi.advanceTimersByTime(FRAME_MS * 3);
      pads.set(padState());
      vi.advanceTimersByTime(FRAME_MS);
    });
    press(D.a);
    window.removeEventListener('keydown', log);
    window.removeEventListener('keyup', log);
    expect(keys).toEqual(['keydown ArrowDown', 'keyup ArrowDown', 'keydown  ', 'keyup  ']);
  });
});

describe('a pad and keys together', () => {
  it('counts a key within 50 ms of the pad press of the same meaning once, either way round', () => {
    const [first, second, third] = row('first', 'second', 'third');
    first.focus();
    act(() => {
      pads.set(padState({ buttons: [D.right] }));
      vi.advanceTimersByTime(FRAME_MS);
    });
    expect(document.activeElement).toBe(second);
    const seen = vi.fn();
    document.addEventListener('keydown', seen);
    fireEvent.keyDown(second, { key: 'ArrowRight' }); // the handheld's own key for the same press
    expect(document.activeElement).toBe(second);
    expect(seen).not.toHaveBeenCalled();
    act(() => {
      pads.set(padState());
      vi.advanceTimersByTime(PAIR_WINDOW_MS + 1);
    });

    // Later, a key on its own acts; the pad's twin right after it does not.
    fireEvent.keyDown(second, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(third);
    press(D.right);
    expect(document.activeElement).toBe(third);
    act(() => vi.advanceTimersByTime(PAIR_WINDOW_MS + 1));
    press(D.left);
    expect(document.activeElement).toBe(second);
  });

  it('arrow keys move the focus among buttons, but not out of a text field', () => {
    const [first, second] = row('first', 'second');
    first.focus();
    fireEvent.keyDown(first, { key: 'ArrowRight' });
    expect(document.activeElement).toBe(second);
    const field = document.createElement('input');
    document.body.append(field);
    place(field, 100, 200, 200, 30);
    field.focus();
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    expect(document.activeElement).toBe(field);
  });
});

describe('the hint of the buttons', () => {
  it('shows while the pad is in use and hides when the keyboard or the mouse is used', () => {
    render(<PadHint />);
    expect(screen.queryByText('Select')).toBeNull();
    press(D.down);
    expect(screen.getByRole('note', { name: 'Controller' })).toHaveTextContent('A' + 'Select' + 'B' + 'Back');
    act(() => void fireEvent.keyDown(document.body, { key: 'Tab' }));
    expect(screen.queryByText('Select')).toBeNull();
    press(D.down);
    expect(screen.getByText('Back')).toBeInTheDocument();
    act(() => void fireEvent.pointerDown(document.body));
    expect(screen.queryByText('Back')).toBeNull();
  });
});
