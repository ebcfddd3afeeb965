// The player flow with the keyboard alone: the real launcher of a demo build, in its real window,
// driven through WebKitWebDriver with keys only (Tab, Shift+Tab, Enter, Space, Escape, arrows)
// against the local release service: install, launch and stop, a game option, the changelog,
// verify and uninstall. After every Tab the focused control must show a focus ring that its
// unfocused look lacks; dialogs and overlays must keep the focus inside and give it back.
//
//   xvfb-run -a -s "-screen 0 1600x900x24" \
//     node frontend/e2e/keyboard.e2e.mjs <demo build>/release-service.json <screenshot folder>
//
// The demo build's page talks to the service on the build's fixed port, so that port must be free.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { DESCRIBE_CONTROL, read, startFlow, startFlowService, waitForFile, waitForFocusOn } from './flow-support.mjs';
import { Session } from './session.mjs';
import { processesOf, sleep } from './support.mjs';

const OVERALL_LIMIT_MS = 4 * 60_000;
const STEP = { timeout: 90_000 };
const GAME_THROTTLE = 1_000_000; // bytes per second: the archive takes a few seconds, so the overlay is seen

let session = null;
let service = null;
const { config, folder: shots, profile } = startFlow('keyboard', OVERALL_LIMIT_MS, () => session?.killNow());
const game = path.join(profile.defaultInstall, 'Quorvalix.exe');

// Keys ------------------------------------------------------------------------------------------

/** One key as the player presses it, to whatever has the focus. */
const press = (key) => session.driver.actions().sendKeys(key).perform();
const shiftTab = () => session.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();

// What the page shows of the focus ------------------------------------------------------------

// Page-side helpers, defined once per page load: a short description of an element, and its look
// as far as a focus ring goes (the toggle's ring is drawn on its track, beside the hidden box).
const PAGE_HELPERS = `
  if (!window.__kbd) {
    const carrier = (element) => (element.matches('.hud-toggle__input') ? element.nextElementSibling : element);
    window.__kbd = {
      describe: ${DESCRIBE_CONTROL},
      look(element) {
        const style = getComputedStyle(carrier(element));
        const outline = style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0
          ? style.outlineStyle + ' ' + style.outlineWidth + ' ' + style.outlineColor
          : 'none';
        return { outline, shadow: style.boxShadow };
      },
    };
  }`;

/** The focused element, described. */
function focused() {
  return session.script(`${PAGE_HELPERS}; return window.__kbd.describe(document.activeElement);`);
}

/**
 * The focused element and, once the ring's transitions have settled, its look and the look now of
 * the element focused before (which has lost the focus since).
 */
async function settledLooks() {
  let last = null;
  for (let tries = 0; tries < 20; tries++) {
    const now = await session.script(`${PAGE_HELPERS};
      const active = document.activeElement;
      const previous = window.__kbdPrevious;
      return {
        active: window.__kbd.describe(active),
        look: active && active !== document.body ? window.__kbd.look(active) : null,
        // A trigger whose list is open (the focus went into it) stays lit on purpose.
        previous: previous && previous.isConnected && previous !== active && previous.getAttribute('aria-expanded') !== 'true'
          ? window.__kbd.look(previous)
          : null,
      };`);
    if (last && JSON.stringify(last) === JSON.stringify(now)) return now;
    last = now;
    await sleep(120);
  }
  return last;
}

// The theme's cyan as computed styles write it, in rgb() or rgba().
const THEME_CYAN = '77, 238, 234';
// The focused look of the element focused before, to compare with its look once left.
let previousFocusedLook = null;
let previousName = null;
const ringless = [];
// Every control's ring as seen, written beside the screenshots.
const rings = new Map();

/**
 * Checks the focus ring of the control that now has the focus against the one before it: each
 * shows a visible ring while focused (an outline or a shadow its unfocused look lacks).
 */
async function checkRing(how) {
  const { active, look, previous } = await settledLooks();
  if (previous && previousFocusedLook) {
    const differs = previous.outline !== previousFocusedLook.outline || previous.shadow !== previousFocusedLook.shadow;
    if (!differs)
      ringless.push(
        `${previousName}: focused ${JSON.stringify(previousFocusedLook)}, left ${JSON.stringify(previous)}`,
      );
  }
  assert.ok(active.tag !== 'BODY', `${how} left the focus nowhere`);
  assert.ok(active.focusVisible, `${how}: "${active.name}" does not match :focus-visible`);
  assert.ok(
    look.outline !== 'none' || look.shadow !== 'none',
    `${how}: "${active.name}" shows no ring: ${JSON.stringify(look)}`,
  );
  // The theme's cyan ring, not the view's own blue one.
  assert.ok(
    `${look.outline} ${look.shadow}`.includes(THEME_CYAN),
    `${how}: "${active.name}" shows a ring out of the theme: ${JSON.stringify(look)}`,
  );
  await session.script('window.__kbdPrevious = document.activeElement;');
  previousFocusedLook = look;
  previousName = active.name;
  rings.set(`${active.tag} ${active.classes.split(' ')[0]} "${active.name}"`, look);
  return active;
}

async function tab() {
  await press(Key.TAB);
  return checkRing('Tab');
}

async function backTab() {
  await shiftTab();
  return checkRing('Shift+Tab');
}

/** Presses Tab (or Shift+Tab) until `wanted` (a name, or a test of the description) has the focus. */
async function tabTo(wanted, { back = false, most = 40 } = {}) {
  const matches = typeof wanted === 'string' ? (active) => active.name === wanted : wanted;
  const seen = [];
  for (let presses = 0; presses < most; presses++) {
    const active = back ? await backTab() : await tab();
    if (matches(active)) return active;
    seen.push(active.name);
  }
  assert.fail(`${JSON.stringify(wanted.toString())} never took the focus; went through ${JSON.stringify(seen)}`);
}

/** Tab all the way round the page, back to the control it starts from: every control shows its ring. */
async function tabRound(what) {
  await session.script('window.__kbdRoundStart = document.activeElement;');
  const names = [];
  for (let presses = 0; presses < 80; presses++) {
    const active = await tab();
    if (await session.script('return document.activeElement === window.__kbdRoundStart;')) return names;
    names.push(active.name);
  }
  assert.fail(`Tab never came round on ${what}: ${JSON.stringify(names)}`);
}

/** Waits until the focused element satisfies `check`; gives its description. */
const waitForFocus = (what, check, timeout) => waitForFocusOn(session, what, check, timeout);

/**
 * Goes round the open dialog with Tab, then with Shift+Tab: the focus stays inside and comes back to
 * where it started, the same controls each way in reverse order.
 */
async function assertTabWrapsIn(dialogTitle) {
  const start = await focused();
  const forward = [];
  for (let presses = 0; presses < 12; presses++) {
    const active = await tab();
    assert.equal(active.dialog, dialogTitle, `Tab left the dialog for "${active.name}"`);
    forward.push(active.name);
    if (active.name === start.name) break;
  }
  assert.equal(forward.at(-1), start.name, `Tab did not come round to "${start.name}": ${JSON.stringify(forward)}`);
  const backward = [];
  for (let presses = 0; presses < forward.length; presses++) {
    const active = await backTab();
    assert.equal(active.dialog, dialogTitle, `Shift+Tab left the dialog for "${active.name}"`);
    backward.push(active.name);
  }
  const round = [start.name, ...forward.slice(0, -1)].reverse();
  assert.deepEqual(backward, round, 'Shift+Tab goes the same way back');
  return forward;
}

/** Whether everything but the overlay is inert (neither the page nor the title bar can take the focus). */
function pageIsInert() {
  return session.script(`return [...document.body.children]
    .filter((child) => !child.matches('.hud-blocking-overlay, script'))
    .every((child) => child.inert || child.closest('[inert]'));`);
}

const homeButton = '.home-actions .hud-btn';

// The flow ---------------------------------------------------------------------------------------

describe('the launcher with the keyboard alone', () => {
  before(async () => {
    service = await startFlowService(config, {
      throttle: GAME_THROTTLE,
      onlinePlayers: 5,
      presenceWalk: false,
      log: null,
    });
    session = await Session.start({ binary: config.launcher, profile, shots, name: 'keyboard' });
  });

  after(async () => {
    fs.writeFileSync(path.join(shots, 'focus-rings.json'), `${JSON.stringify(Object.fromEntries(rings), null, 2)}\n`);
    if (ringless.length) console.error(`controls without a focus ring:\n  ${ringless.join('\n  ')}`);
    await session?.close();
    session = null;
    await service?.stop();
  });

  test('install: Download, its dialog (Escape, then confirm), the progress overlay, then Launch', STEP, async () => {
    await session.waitForElement(homeButton, 'Download');
    await tabTo('Download');
    await session.shot('keyboard-1-download-focused');

    // Enter opens the dialog with the focus inside; Tab and Shift+Tab go round it; Escape closes it
    // and gives the focus back to Download.
    await press(Key.ENTER);
    const inDialog = await waitForFocus('the install dialog', (active) => active.dialog === 'Install the game');
    assert.ok(inDialog.focusVisible, 'the focus put into the dialog shows its ring');
    const controls = await assertTabWrapsIn('Install the game');
    assert.ok(controls.length >= 3, `the folder button, cancel and confirm: ${JSON.stringify(controls)}`);
    await session.shot('keyboard-1-install-dialog');
    await press(Key.ESCAPE);
    await session.waitForGone('.hud-modal-backdrop.is-open');
    await waitForFocus('Download again', (active) => active.name === 'Download');

    // Space opens it too; confirming starts the install behind the overlay, which holds the focus.
    await press(Key.SPACE);
    await waitForFocus('the install dialog', (active) => active.dialog === 'Install the game');
    await tabTo((active) => active.action === 'confirm');
    await press(Key.ENTER);
    await session.waitForElement('.home-download-overlay .hud-progress', 'DOWNLOADING');
    await waitForFocus('the progress overlay', (active) => active.inOverlay);
    assert.ok(await pageIsInert(), 'the page behind the overlay is inert');
    for (const key of [Key.TAB, Key.TAB, Key.ENTER, Key.SPACE]) await press(key);
    const held = await focused();
    assert.ok(held.inOverlay, `the focus stays in the overlay, not on "${held.name}"`);
    await session.shot('keyboard-1-progress-overlay');

    await session.waitForGone('.home-download-overlay', null, 60_000);
    await session.waitForElement('.hud-game-version-text', 'Game version: 1.2.0');
    assert.ok(!(await pageIsInert()), 'the page is live again');
    // The button that was Download, now Launch, has the focus back.
    await waitForFocus('Launch', (active) => active.name === 'Launch the game');
    assert.equal(read(profile.defaultInstall, 'version.txt'), '1.2.0');
    await sleep(300); // the ring's transition
    await session.shot('keyboard-1-launch-focused');
  });

  test('launch and stop with Enter, the focus staying on the one button', STEP, async () => {
    await press(Key.ENTER);
    await session.waitFor('the game process', () => processesOf(game).length === 1);
    await session.waitForElement(homeButton, 'Stop');
    await waitForFocus('Stop', (active) => active.name === 'Stop');
    await press(Key.ENTER);
    await session.waitFor('the game to be stopped', () => processesOf(game).length === 0);
    await session.waitForElement(homeButton, 'Launch the game');
    await waitForFocus('Launch', (active) => active.name === 'Launch the game');
  });

  test('home: every control has its ring; the more-actions menu opens and closes from the keyboard', STEP, async () => {
    const names = await tabRound('the home page');
    assert.ok(names.includes('More actions') && names.includes('Settings'), JSON.stringify(names));
    await tabTo('More actions', { back: true });
    await press(Key.ARROW_DOWN);
    const item = await waitForFocus('the menu item', (active) => active.role === 'menuitem');
    assert.equal(item.name, 'Open game folder');
    await checkRing('ArrowDown');
    await sleep(300);
    await session.shot('keyboard-2-menu');
    await press(Key.ESCAPE);
    await waitForFocus('the menu button again', (active) => active.name === 'More actions');
    assert.equal(await session.find('.hud-menu.is-open'), null);
  });

  test(
    'changelog: the sidebar, the tabs with the arrows, an entry opened with Enter and closed with Escape',
    STEP,
    async () => {
      await tabTo('Changelog', { back: true });
      await press(Key.ENTER);
      await session.waitFor(
        'three game releases',
        async () => (await session.texts('.changelog-entry-version')).length === 3,
      );
      await tabTo((active) => active.role === 'tab');
      assert.equal((await focused()).name, 'Patch Game');
      await press(Key.ARROW_RIGHT);
      await waitForFocus('the launcher tab', (active) => active.role === 'tab' && active.name === 'Patch Launcher');
      await session.waitFor(
        'the launcher releases',
        async () => (await session.texts('.changelog-entry-version'))[0] === 'v1.0.4',
      );
      await press(Key.ARROW_LEFT);
      await waitForFocus('the game tab', (active) => active.role === 'tab' && active.name === 'Patch Game');
      await session.waitFor(
        'the game releases',
        async () => (await session.texts('.changelog-entry-version'))[0] === 'v1.2.0',
      );

      const entry = await tabTo(
        (active) => active.classes.includes('changelog-entry') && active.name.includes('v1.2.0'),
      );
      await press(Key.ENTER);
      const title = 'Quorvalix 1.2.0 — The Ember Vaults';
      await session.waitForElement('.hud-modal-backdrop.is-open .changelog-entry-body h2', 'The Ember Vaults');
      await waitForFocus('the notes', (active) => active.dialog === title);
      // The notes' link, and their body when it scrolls, are reached by Tab without leaving the dialog.
      const controls = await assertTabWrapsIn(title);
      assert.ok(controls.includes('https://example.org/quorvalix/1.2.0'), JSON.stringify(controls));
      await session.shot('keyboard-2-release-notes');
      await press(Key.ESCAPE);
      await session.waitForGone('.hud-modal-backdrop.is-open');
      await waitForFocus('the entry again', (active) => active.name === entry.name);
      await tabRound('the changelog');
    },
  );

  test(
    'settings: the Game tab with the arrows, a drop-down, the slider and a switch change the options',
    STEP,
    async () => {
      await tabTo('Settings', { back: true });
      await press(Key.ENTER);
      await session.waitForElement('.settings-panel');
      await tabTo((active) => active.role === 'tab');
      assert.equal((await focused()).name, 'General');
      // The speed limit's field is reached once its switch is on.
      await tabTo('Limit the download speed');
      await press(Key.SPACE);
      await session.waitFor('the field enabled', () =>
        session.script("return !document.querySelector('.settings-number').disabled;"),
      );
      await tab();
      assert.equal((await focused()).tag, 'INPUT');
      await tabRound('the General tab');
      await tabTo('Limit the download speed', { back: true });
      await press(Key.SPACE);
      await tabTo((active) => active.role === 'tab' && active.name === 'General', { back: true });
      await press(Key.ARROW_RIGHT);
      await waitForFocus('the Game tab', (active) => active.role === 'tab' && active.name === 'Game');
      await session.waitForElement('.settings-field__label', 'Resolution');
      const options = path.join(profile.defaultInstall, '.gameopts');
      assert.match(read(options), /--scale=2\n/);

      // The drop-down: the arrows open it onto the current choice, move, and Enter takes the next one.
      await tabTo((active) => active.name.startsWith('Resolution'));
      await press(Key.ARROW_DOWN);
      const current = await waitForFocus('the current resolution', (active) => active.role === 'option');
      await checkRing('ArrowDown');
      await press(Key.ARROW_DOWN);
      const next = await waitForFocus(
        'the next resolution',
        (active) => active.role === 'option' && active.name !== current.name,
      );
      assert.equal(next.name, '960x720');
      await checkRing('ArrowDown');
      await sleep(300); // the list's fade
      await session.shot('keyboard-3-resolution-list');
      await press(Key.ENTER);
      await waitForFile('scale written', options, (text) => text.includes('--scale=3\n'));
      await waitForFocus('the drop-down again', (active) => active.name.startsWith('Resolution'));

      // The slider: each arrow is one step.
      await tabTo('Volume');
      for (let step = 0; step < 3; step++) await press(Key.ARROW_RIGHT);
      await waitForFile('volume written', options, (text) => text.includes('--master_volume=53\n'));
      await press(Key.ARROW_LEFT);
      await waitForFile('volume written', options, (text) => text.includes('--master_volume=52\n'));

      // The switch: Space.
      await tabTo('Auto-save');
      await press(Key.SPACE);
      await waitForFile('auto-save written', options, (text) => text.includes('--auto_save=true\n'));
      await sleep(300); // the switch's slide
      await session.shot('keyboard-3-settings-game');
    },
  );

  test('verify: the overlay holds the focus, the result shows, the focus is back on Verify', STEP, async () => {
    await tabTo('Verify');
    await press(Key.ENTER);
    const { files } = JSON.parse(read(profile.defaultInstall, 'installed-files.json'));
    await session.waitForElement('.settings-verify-result', `All ${files.length} files are intact.`, 30_000);
    await session.waitForGone('.settings-verify-overlay');
    await waitForFocus('Verify again', (active) => active.name === 'Verify');
    await session.shot('keyboard-4-verified');
  });

  test(
    'about: every card has its ring; a member card opens with Enter and gives the focus back on Escape',
    STEP,
    async () => {
      await tabTo((active) => active.role === 'tab', { back: true });
      await press(Key.ARROW_RIGHT);
      await waitForFocus('the About tab', (active) => active.role === 'tab' && active.name === 'About');
      await session.waitForElement('.settings-team-card');
      await tabRound('the About tab');
      const card = await tabTo((active) => active.classes.includes('settings-team-card'));
      await press(Key.ENTER);
      await waitForFocus('the member card', (active) => active.inDialog);
      await sleep(300);
      await session.shot('keyboard-4-member-card');
      await press(Key.ESCAPE);
      await session.waitForGone('.hud-modal-backdrop.is-open');
      await waitForFocus('the card again', (active) => active.name === card.name && !active.inDialog);
      await tabTo((active) => active.role === 'tab', { back: true });
      await press(Key.ARROW_LEFT);
      await waitForFocus('the Game tab', (active) => active.role === 'tab' && active.name === 'Game');
    },
  );

  test(
    'uninstall: its confirmation keeps the focus, Escape cancels, Enter on Uninstall removes the game',
    STEP,
    async () => {
      await tabTo('Uninstall');
      await press(Key.ENTER);
      const title = 'Uninstall the game?';
      await waitForFocus('the confirmation', (active) => active.dialog === title);
      assert.equal((await focused()).name, 'Cancel', 'the harmless choice comes first');
      const controls = await assertTabWrapsIn(title);
      assert.deepEqual([...controls].sort(), ['Cancel', 'Uninstall']);
      await press(Key.ESCAPE);
      await session.waitForGone('.hud-modal-backdrop.is-open');
      await waitForFocus('Uninstall again', (active) => active.name === 'Uninstall' && !active.inDialog);
      assert.ok(fs.existsSync(game), 'Escape uninstalls nothing');

      await press(Key.ENTER);
      await waitForFocus('the confirmation', (active) => active.dialog === title);
      await session.shot('keyboard-5-uninstall-confirm');
      await tabTo((active) => active.dialog === title && active.name === 'Uninstall');
      await press(Key.ENTER);
      await session.waitForElement('.settings-restart-notice', "The game isn't installed", 30_000);
      assert.deepEqual(fs.readdirSync(profile.defaultInstall), ['Saves']);
      // Uninstall is disabled now: the focus goes to the tab the player is in.
      await waitForFocus('the Game tab', (active) => active.role === 'tab' && active.name === 'Game');
      await sleep(300);
      await session.shot('keyboard-5-uninstalled');
    },
  );

  test('every control reached showed a focus ring its unfocused look lacks', () => {
    assert.deepEqual(ringless, []);
  });
});
