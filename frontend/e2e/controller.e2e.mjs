// The player flow with a controller alone: the real launcher of a demo build, in its real window,
// driven by pad presses only (a pad in the standard mapping that the page reads, its buttons set
// through WebDriver; no key, no click) against the local release service: install, launch and stop,
// the changelog, a game option, verify and uninstall. Each direction press must move the focus to
// the next control that way, with its ring showing.
//
//   xvfb-run -a -s "-screen 0 1600x900x24" \
//     node frontend/e2e/controller.e2e.mjs <demo build>/release-service.json <screenshot folder>
//
// The demo build's page talks to the service on the build's fixed port, so that port must be free.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { focusedControl, read, startFlow, startFlowService, waitForFile, waitForFocusOn } from './flow-support.mjs';
import { PAD, installTestPad, tapPad } from './pad.mjs';
import { Session } from './session.mjs';
import { processesOf, sleep } from './support.mjs';

const OVERALL_LIMIT_MS = 4 * 60_000;
const STEP = { timeout: 90_000 };
const GAME_THROTTLE = 2_000_000;

let session = null;
let service = null;
const { config, folder: shots, profile } = startFlow('controller', OVERALL_LIMIT_MS, () => session?.killNow());
const game = path.join(profile.defaultInstall, 'Quorvalix.exe');

const focused = () => focusedControl(session);

/** One press; the focused control afterwards, described. */
async function tap(button) {
  await tapPad(session.driver, button);
  return focused();
}

/**
 * Presses `direction` until the focused control passes `wanted`, each press moving the focus to a
 * control it had not reached yet (one press, one item: never stuck, never back), with its ring.
 */
async function padTo(direction, wanted, most = 20) {
  const seen = [];
  for (let presses = 0; presses < most; presses++) {
    const active = await tap(direction);
    assert.ok(active.focusVisible, `"${active.name}" took the focus without its ring`);
    if (wanted(active)) return active;
    assert.ok(!seen.includes(active.name), `the press did not move on from "${active.name}": ${JSON.stringify(seen)}`);
    seen.push(active.name);
  }
  assert.fail(`never reached the control going ${direction}; went through ${JSON.stringify(seen)}`);
}

const waitForFocus = (what, check, timeout) => waitForFocusOn(session, what, check, timeout);

const named = (name) => (active) => active.name === name;
const homeButton = '.home-actions .hud-btn';

describe('the launcher with a controller alone', () => {
  before(async () => {
    service = await startFlowService(config, {
      throttle: GAME_THROTTLE,
      onlinePlayers: 5,
      presenceWalk: false,
      log: null,
    });
    session = await Session.start({ binary: config.launcher, profile, shots, name: 'controller' });
    await installTestPad(session.driver);
  });

  after(async () => {
    await session?.close();
    session = null;
    await service?.stop();
  });

  test('install: the first press lands on Download, A opens the dialog, A on its confirm installs', STEP, async () => {
    await session.waitForElement(homeButton, 'Download');
    assert.equal(await session.find('.pad-hint'), null, 'no hint before the pad is used');
    const first = await tap(PAD.down);
    assert.equal(first.name, 'Download', 'nothing focused: the first press shows the main action');
    assert.ok(first.focusVisible);
    await session.waitForElement('.pad-hint', 'Select');
    await sleep(300); // the ring's transition
    await session.shot('controller-1-download');

    await tap(PAD.a);
    await waitForFocus('the install dialog', (active) => active.dialog === 'Install the game');
    // B closes it and gives the focus back; A opens it again.
    await tap(PAD.b);
    await session.waitForGone('.hud-modal-backdrop.is-open');
    await waitForFocus('Download again', named('Download'));
    await tap(PAD.a);
    await waitForFocus('the install dialog', (active) => active.dialog === 'Install the game');
    // From the folder button down to the dialog's buttons, then to its confirm.
    let choice = await padTo(PAD.down, (active) => active.action !== null || !active.inDialog);
    if (choice.action === 'cancel') choice = await tap(PAD.right);
    assert.equal(choice.action, 'confirm', `the focus went to "${choice.name}"`);
    await session.shot('controller-1-install-dialog');
    await tap(PAD.a);
    await session.waitForElement('.home-download-overlay .hud-progress', 'DOWNLOADING');
    // Presses during the overlay reach nothing behind it.
    for (const button of [PAD.left, PAD.up, PAD.right]) {
      const active = await tap(button);
      assert.ok(active.inOverlay || active.tag === 'BODY', `the focus went behind the overlay, to "${active.name}"`);
    }
    await session.waitForGone('.home-download-overlay', null, 60_000);
    await session.waitForElement('.hud-game-version-text', 'Game version: 1.2.0');
    await waitForFocus('Launch', named('Launch the game'));
    assert.equal(read(profile.defaultInstall, 'version.txt'), '1.2.0');
  });

  test('launch and stop with A', STEP, async () => {
    await tap(PAD.a);
    await session.waitFor('the game process', () => processesOf(game).length === 1);
    await session.waitForElement(homeButton, 'Stop');
    await waitForFocus('Stop', named('Stop'));
    await tap(PAD.a);
    await session.waitFor('the game to be stopped', () => processesOf(game).length === 0);
    await session.waitForElement(homeButton, 'Launch the game');
  });

  test('changelog: a shoulder opens it, one press per entry, A opens the notes, B closes them', STEP, async () => {
    await tap(PAD.rb);
    await session.waitFor(
      'three game releases',
      async () => (await session.texts('.changelog-entry-version')).length === 3,
    );
    // To the tabs, then down the list one entry per press.
    assert.equal((await padTo(PAD.right, (active) => active.role === 'tab')).name, 'Patch Game');
    const entry = await padTo(PAD.down, (active) => active.classes.includes('changelog-entry'));
    assert.ok(entry.name.includes('v1.2.0'), `the first entry first: "${entry.name}"`);
    const next = await tap(PAD.down);
    assert.ok(next.name.includes('v1.1.0'), `one press, the next entry: "${next.name}"`);
    await tap(PAD.up);
    await tap(PAD.a);
    const title = 'Quorvalix 1.2.0 — The Ember Vaults';
    await session.waitForElement('.hud-modal-backdrop.is-open .changelog-entry-body h2', 'The Ember Vaults');
    await waitForFocus('the notes', (active) => active.dialog === title);
    await session.shot('controller-2-release-notes');
    await tap(PAD.b);
    await session.waitForGone('.hud-modal-backdrop.is-open');
    await waitForFocus('the entry again', (active) => active.name === entry.name);
    // A trigger switches the changelog's tab.
    await tap(PAD.rt);
    await session.waitFor(
      'the launcher releases',
      async () => (await session.texts('.changelog-entry-version'))[0] === 'v1.0.4',
    );
  });

  test('settings: a trigger to the Game tab, left and right change a drop-down and the slider', STEP, async () => {
    await tap(PAD.rb);
    await session.waitForElement('.settings-panel');
    await tap(PAD.rt);
    await session.waitForElement('.settings-field__label', 'Resolution');
    const options = path.join(profile.defaultInstall, '.gameopts');
    assert.match(read(options), /--scale=2\n/);

    await padTo(PAD.down, (active) => active.name.startsWith('Resolution'));
    await tap(PAD.right);
    await waitForFile('scale written', options, (text) => text.includes('--scale=3\n'));
    assert.ok((await focused()).name.startsWith('Resolution'), 'the drop-down keeps the focus');

    await padTo(PAD.down, (active) => active.tag === 'INPUT' && active.name.startsWith('Volume'));
    await tap(PAD.right);
    await tap(PAD.right);
    await waitForFile('volume written', options, (text) => text.includes('--master_volume=52\n'));
    await tap(PAD.left);
    await waitForFile('volume written', options, (text) => text.includes('--master_volume=51\n'));
    await sleep(300);
    await session.shot('controller-3-settings-game');
  });

  test('verify with A; uninstall: B cancels its confirmation, A on Uninstall removes the game', STEP, async () => {
    await padTo(PAD.down, named('Verify'));
    await tap(PAD.a);
    const { files } = JSON.parse(read(profile.defaultInstall, 'installed-files.json'));
    await session.waitForElement('.settings-verify-result', `All ${files.length} files are intact.`, 30_000);
    await session.waitForGone('.settings-verify-overlay');
    await waitForFocus('Verify again', named('Verify'));

    await padTo(PAD.down, named('Uninstall'));
    await tap(PAD.a);
    const title = 'Uninstall the game?';
    await waitForFocus('the confirmation', (active) => active.dialog === title);
    await tap(PAD.b);
    await session.waitForGone('.hud-modal-backdrop.is-open');
    await waitForFocus('Uninstall again', (active) => active.name === 'Uninstall' && !active.inDialog);
    assert.ok(fs.existsSync(game), 'B uninstalls nothing');

    await tap(PAD.a);
    await waitForFocus('the confirmation', (active) => active.dialog === title);
    await padTo(PAD.right, (active) => active.dialog === title && active.name === 'Uninstall');
    await session.shot('controller-4-uninstall-confirm');
    await tap(PAD.a);
    await session.waitForElement('.settings-restart-notice', "The game isn't installed", 30_000);
    assert.deepEqual(fs.readdirSync(profile.defaultInstall), ['Saves']);
  });

  test('Start goes home; B with nothing open stays there', STEP, async () => {
    await tap(PAD.start);
    await session.waitForElement(homeButton, 'Download');
    await tap(PAD.b);
    await session.waitForElement(homeButton, 'Download');
    await sleep(300);
    await session.shot('controller-5-home');
  });
});
