// Every player flow end to end: the real launcher of a demo build, in its real window, driven
// through WebKitWebDriver against the local release service (tools/release-service), with one
// screenshot per step.
//
//   xvfb-run -a -s "-screen 0 1600x900x24" \
//     node frontend/e2e/flows.e2e.mjs <demo build>/release-service.json <screenshot folder>
//
// The demo build's page talks to the service's presence socket on the build's fixed port, so that
// port must be free. The flows share one player profile and run in order: offline start, fresh
// install, launch and stop, update, settings and uninstall, install into a picked folder and moves,
// changelog, the runner, presence; then the self-update from a copy of the launcher.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { startReleaseService } from '../../tools/release-service/service.mjs';
import { portIsFree, read, waitForFile } from './flow-support.mjs';
import { Session, answerFolderDialog, findWindow, makeProfile, screenShot, windowShot } from './session.mjs';
import {
  commandLineOf,
  isAlive,
  killTreesAndWait,
  processesOf,
  processesWithVariable,
  signal,
  sleep,
  waitForHandOver,
} from './support.mjs';

const OVERALL_LIMIT_MS = 15 * 60_000;
const FLOW = { timeout: 180_000 };
const GAME_THROTTLE = 1_000_000; // bytes per second: an archive of 3 MB downloads in about 3 s
const LAUNCHER_THROTTLE = 12_000_000;

const [configArg, shotsArg] = process.argv.slice(2);
if (!configArg || !shotsArg || !process.env.DISPLAY) {
  console.error('usage: node flows.e2e.mjs <demo build>/release-service.json <screenshot folder>  (under an X server)');
  process.exit(2);
}
const config = JSON.parse(fs.readFileSync(configArg, 'utf8'));
const shots = path.resolve(shotsArg);
fs.rmSync(shots, { recursive: true, force: true });
fs.mkdirSync(shots, { recursive: true });

const profile = makeProfile('flows');
const sessions = new Set();
let service = null;
let updatedLauncher = null;

process.on('exit', () => {
  for (const session of sessions) session.killNow();
  // The updated launcher and the game, with every process of theirs, before their folders go.
  killTreesAndWait([
    ...(updatedLauncher ? [updatedLauncher] : []),
    ...processesOf(path.join(installFolder(), 'Quorvalix.exe')),
  ]);
  fs.rmSync(profile.root, { recursive: true, force: true });
});
const watchdog = setTimeout(() => {
  console.error(`flows.e2e: gave up after ${OVERALL_LIMIT_MS / 60_000} min; see ${shots}`);
  process.exit(1);
}, OVERALL_LIMIT_MS);
watchdog.unref();

// Helpers --------------------------------------------------------------------------------------

async function open(name, binary = config.launcher) {
  const session = await Session.start({ binary, profile, shots, name });
  sessions.add(session);
  return session;
}

async function close(session) {
  sessions.delete(session);
  await session.close();
}

/** The install folder the launcher uses now: the configured one, else the default. */
function installFolder() {
  try {
    return JSON.parse(fs.readFileSync(profile.configFile, 'utf8')).installDir || profile.defaultInstall;
  } catch {
    return profile.defaultInstall;
  }
}

/** Records, in the page, every distinct label the progress bar inside `overlay` shows. */
function recordProgressLabels(session, overlay) {
  // A mutation observer sees every label the page puts in place, however briefly.
  return session.script(
    `window.__e2eRecorder?.disconnect();
     const seen = (window.__e2eLabels = []);
     const note = () => {
       const label = document.querySelector(arguments[0] + ' .hud-progress__head span')?.textContent;
       if (label && seen[seen.length - 1] !== label) seen.push(label);
     };
     window.__e2eRecorder = new MutationObserver(note);
     window.__e2eRecorder.observe(document.body, { subtree: true, childList: true, characterData: true });`,
    overlay,
  );
}

async function recordedLabels(session) {
  return session.script('window.__e2eRecorder?.disconnect(); return window.__e2eLabels;');
}

/**
 * The install overlay's stages as drawn. Unpacking the small sample archive can end within one turn
 * of the window's loop: its events and "done" then reach the page in one batch and only DONE is
 * drawn, as a player would see it. So EXTRACTING, when drawn, comes between the two.
 */
function assertInstallStages(seen) {
  assertInOrder(seen, seen.includes('EXTRACTING') ? ['DOWNLOADING', 'EXTRACTING', 'DONE'] : ['DOWNLOADING', 'DONE']);
}

function assertInOrder(seen, expected) {
  let at = -1;
  for (const label of expected) {
    const next = seen.indexOf(label, at + 1);
    assert.ok(
      next > at,
      `${label} after ${expected.slice(0, expected.indexOf(label)).join(', ')} in ${JSON.stringify(seen)}`,
    );
    at = next;
  }
}

/** A key press as the player makes it (one of selenium's Key values, or a character). */
const pressKey = (session, key) => session.driver.actions().keyDown(key).keyUp(key).perform();

const openModal = '.hud-modal-backdrop.is-open';
const homeButton = '.home-actions .hud-btn';

/** The control of the settings field whose label reads `label`. */
function fieldControl(session, label, selector) {
  return session.waitFor(`the "${label}" field's ${selector}`, () =>
    session.script(
      `const [label, selector] = arguments;
     const field = [...document.querySelectorAll('.settings-field')]
       .find((f) => f.querySelector('.settings-field__label')?.textContent.trim() === label);
     return field?.querySelector(selector) ?? null;`,
      label,
      selector,
    ),
  );
}

async function chooseFromDropdown(session, label, option) {
  await (await fieldControl(session, label, '.hud-dropdown__trigger')).click();
  const item = await session.waitFor(`option ${option}`, () =>
    session.script(
      `const [label, option] = arguments;
     const field = [...document.querySelectorAll('.settings-field')]
       .find((f) => f.querySelector('.settings-field__label')?.textContent.trim() === label);
     return [...(field?.querySelectorAll('.hud-dropdown__item') ?? [])]
       .find((item) => item.textContent.trim() === option) ?? null;`,
      label,
      option,
    ),
  );
  await item.click();
}

// The flows ------------------------------------------------------------------------------------

describe('player flows against the local release service', () => {
  let s = null; // the player's launcher window

  before(async () => {
    assert.ok(
      await portIsFree(config.port),
      `port ${config.port} of the demo build is in use (is tools/run.sh running?)`,
    );
  });

  after(async () => {
    for (const session of [...sessions]) await close(session);
    if (updatedLauncher) signal(updatedLauncher, 'SIGKILL');
    await service?.stop();
  });

  test('9. offline start: the home page asks for a connection, the changelog shows its placeholder', FLOW, async () => {
    const offline = await open('offline');
    try {
      await offline.waitForElement('.home-offline-notice', 'Internet connection required');
      assert.equal(await offline.find(homeButton, 'Download'), null, 'no Download button offline');
      await offline.shot('9-offline-home');
      await offline.navigate('Changelog');
      await offline.waitForElement(
        '.changelog-list .page-placeholder',
        'Internet connection required to view release notes.',
      );
      assert.equal(await offline.find('.changelog-entry'), null);
      await offline.shot('9-offline-changelog');
      await offline.waitForElement('.hud-online-players .hud-badge--warn', 'Offline');
    } finally {
      await close(offline);
    }
  });

  test('the service starts and the player opens the launcher', FLOW, async () => {
    service = await startReleaseService(config, {
      gameReleases: 2, // 1.2.0 appears later, as an update
      throttle: GAME_THROTTLE,
      onlinePlayers: 12,
      presenceWalk: false,
      presenceIntervalMs: 2000,
      log: null,
    });
    s = await open('player');
  });

  test(
    "a failed download (404, cut connections, a wrong digest) shows the back end's text and installs nothing",
    FLOW,
    async () => {
      const cases = [
        { name: '404', fault: '404', shows: (text) => text === 'download failed: HTTP 404' },
        // Every try is cut half way and the server ignores Range, so each one starts over; after
        // the last pause (1 + 2 + 4 + 8 + 16 s) the transport error stands.
        { name: 'cut', fault: 'cut', ignoreRange: true, shows: (text) => text.length > 0 && !text.includes('HTTP') },
        { name: 'wrong digest', digests: 'wrong', shows: (text) => text === 'download corrupted: sha-256 mismatch' },
      ];
      try {
        for (const { name, fault, ignoreRange, digests, shows } of cases) {
          service.setFault('game', fault ?? null);
          service.setIgnoreRange(Boolean(ignoreRange));
          service.setDigests(digests ?? 'right');
          await s.click(homeButton, 'Download');
          await s.click(`${openModal} .hud-modal__actions .hud-btn`, 'CONFIRMER');
          await s.waitForGone('.home-download-overlay', null, 120_000);
          const error = await s.waitFor('the error line', () => s.text('.home-download-error'));
          assert.ok(shows(error), `${name}: ${JSON.stringify(error)}`);
          await s.shot(`download-failed-${name.replace(' ', '-')}`);
          await s.waitForElement('.hud-game-version-text.is-warn', 'Not installed');
          assert.ok(!fs.existsSync(path.join(profile.defaultInstall, 'version.txt')), name);
          assert.deepEqual(fs.readdirSync(profile.temporary), [], `${name}: the temporary archive is gone`);
        }
      } finally {
        service.setFault('game', null);
        service.setIgnoreRange(false);
        service.setDigests('right');
      }
      await s.driver.navigate().refresh(); // a fresh page, without the last error
    },
  );

  test('1. fresh install: Download, install dialog, progress overlay, then Launch', FLOW, async () => {
    await s.waitForElement('.hud-game-version-text.is-warn', 'Not installed');
    await s.waitForElement(homeButton, 'Download');
    await s.shot('1-home-not-installed');

    await s.click(homeButton, 'Download');
    await s.waitForElement(`${openModal} .hud-modal__title`, 'Install the game');
    await s.waitForElement(`${openModal} .hud-path__text`, profile.defaultInstall);
    await s.shot('1-install-dialog');

    await recordProgressLabels(s, '.home-download-overlay');
    await s.click(`${openModal} .hud-modal__actions .hud-btn`, 'CONFIRMER');
    await s.waitForElement('.home-download-overlay .hud-progress', 'DOWNLOADING');
    await s.waitFor('some of the archive downloaded', async () =>
      /^[1-9]\d?%$/.test((await s.text('.home-download-overlay .hud-progress__value')) ?? ''),
    );
    await s.shot('1-progress-overlay-downloading');
    await s.waitForGone('.home-download-overlay', null, 60_000);
    assertInstallStages(await recordedLabels(s));

    await s.waitForElement('.hud-game-version-text', 'Game version: 1.1.0');
    await s.waitForElement(homeButton, 'Launch the game');
    assert.equal(await s.find(homeButton, 'Update'), null);
    await s.shot('1-home-installed');

    const folder = profile.defaultInstall;
    assert.equal(read(folder, 'version.txt'), '1.1.0');
    assert.equal(read(folder, 'Data', 'release.txt'), '1.1.0');
    assert.ok(fs.statSync(path.join(folder, 'Quorvalix.exe')).mode & 0o100, 'the game is executable');
    assert.ok(fs.statSync(path.join(folder, 'Saves')).isDirectory());
    assert.equal(read(folder, '.gameopts'), '--auto_save=false\n--lang=fr\n--master_volume=50\n--scale=2\n');
    assert.deepEqual(fs.readdirSync(profile.temporary), [], 'the temporary archive is gone');
  });

  test('2. Launch, Stop, and a game that exits by itself', FLOW, async () => {
    const game = path.join(installFolder(), 'Quorvalix.exe');
    await s.click(homeButton, 'Launch the game');
    await s.waitFor('the game process', () => processesOf(game).length === 1);
    await s.waitForElement(homeButton, 'Stop');
    await findWindow(processesOf(game)[0], 'Quorvalix 1.1.0'); // the game's own window
    await screenShot(shots, '2-game-running');

    await s.click(homeButton, 'Stop');
    await s.waitFor('the game to be stopped', () => processesOf(game).length === 0);
    await s.waitForElement(homeButton, 'Launch the game');
    await s.shot('2-home-after-stop');

    await s.click(homeButton, 'Launch the game');
    await s.waitFor('the game process', () => processesOf(game).length === 1);
    await s.waitForElement(homeButton, 'Stop');
    for (const pid of processesOf(game)) signal(pid, 'SIGTERM'); // the player quits the game
    await s.waitForElement(homeButton, 'Launch the game', 20_000);
    assert.deepEqual(processesOf(game), []);
  });

  test(
    "2b. the game's executable is gone: Launch shows the back end's error and stays; the next launch clears it",
    FLOW,
    async () => {
      const game = path.join(installFolder(), 'Quorvalix.exe');
      const aside = path.join(profile.root, 'Quorvalix.exe.aside');
      await s.waitForElement(homeButton, 'Launch the game');
      fs.renameSync(game, aside);
      try {
        await s.click(homeButton, 'Launch the game');
        const line = await s.waitFor('the error line', () => s.text('.home-download-error'));
        assert.equal(line, `Launch failed: stat ${game}: No such file or directory`);
        await sleep(500); // time for a wrong Stop to show up
        assert.ok(await s.find(homeButton, 'Launch the game'), 'Launch stays');
        assert.equal(await s.find(homeButton, 'Stop'), null);
        assert.deepEqual(processesOf(game), []);
        await s.shot('2b-launch-failed');
      } finally {
        fs.renameSync(aside, game);
      }

      await s.click(homeButton, 'Launch the game');
      await s.waitForGone('.home-download-error');
      await s.waitFor('the game process', () => processesOf(game).length === 1);
      await s.click(homeButton, 'Stop');
      await s.waitFor('the game to be stopped', () => processesOf(game).length === 0);
      await s.waitForElement(homeButton, 'Launch the game');
    },
  );

  test(
    "2c. the Windows game: the first Launch prepares Wine, the game's window appears, Stop leaves nothing of the prefix",
    FLOW,
    async () => {
      // The real game is a Windows program: the Windows demo game takes the Linux one's place.
      const game = path.join(installFolder(), 'Quorvalix.exe');
      const linuxGame = path.join(profile.root, 'Quorvalix.exe.linux');
      const prefix = path.join(profile.home, '.local', 'share', 'QuorvalixLauncher', 'wine-prefix');
      fs.renameSync(game, linuxGame);
      fs.copyFileSync(config.windowsGame, game);
      try {
        await s.waitForElement(homeButton, 'Launch the game');
        await s.click(homeButton, 'Launch the game');
        await s.waitForElement('.home-launch-status', 'Preparing Wine for the first launch');
        await s.shot('2c-preparing-wine');
        await s.waitForElement(homeButton, 'Stop', 60_000);
        await s.waitForGone('.home-launch-status');
        const title = 'Quorvalix 1.1.0';
        await s.waitFor(
          "the game's window",
          () => spawnSync('xdotool', ['search', '--name', `^${title}$`]).status === 0,
          30_000,
        );
        await sleep(1500); // settled: mapped and painted
        await screenShot(shots, '2c-windows-game-under-wine');

        await s.click(homeButton, 'Stop');
        await s.waitForElement(homeButton, 'Launch the game', 20_000);
        await s.waitFor('no process of the prefix', () => processesWithVariable(`WINEPREFIX=${prefix}`).length === 0);
        await s.shot('2c-home-after-stop');
      } finally {
        fs.rmSync(game, { force: true });
        fs.renameSync(linuxGame, game);
        // Wine keeps a folder of its own in the temporary folder it was given (the launcher's,
        // passed on to the game): not the launcher's to clean, but later flows count what is there.
        for (const entry of fs.readdirSync(profile.temporary)) {
          if (entry.startsWith('wine-'))
            fs.rmSync(path.join(profile.temporary, entry), { recursive: true, force: true });
        }
      }
    },
  );

  test('3. a newer game release appears: Update installs it and the version line changes', FLOW, async () => {
    service.setGameReleases(3);
    await s.driver.navigate().refresh(); // F5: the start-up checks run again
    await s.waitForElement(homeButton, 'Update');
    await s.waitForElement('.hud-game-version-text', 'Game version: 1.1.0');
    await s.shot('3-home-update-available');

    await recordProgressLabels(s, '.home-download-overlay');
    await s.click(homeButton, 'Update');
    await s.waitForElement('.home-download-overlay');
    await s.waitForGone('.home-download-overlay', null, 60_000);
    assertInstallStages(await recordedLabels(s));
    await s.waitForElement('.hud-game-version-text', 'Game version: 1.2.0');
    await s.waitForGone(homeButton, 'Update');
    await s.shot('3-home-updated');

    const folder = installFolder();
    assert.equal(read(folder, 'version.txt'), '1.2.0');
    assert.equal(read(folder, 'Data', 'release.txt'), '1.2.0');
    // A file of the old release that the new one no longer has goes; the options the player had
    // stay.
    assert.ok(!fs.existsSync(path.join(folder, 'Data', 'maps', 'region-2.map')));
    assert.ok(fs.existsSync(path.join(folder, 'Data', 'maps', 'region-3.map')));
    assert.match(read(folder, '.gameopts'), /--scale=2\n/);
  });

  test(
    '5a. settings: a language switch redraws every text, the sidebar tooltips and the badge included',
    FLOW,
    async () => {
      await s.navigate('Settings');
      await s.waitForElement('.settings-panel');
      await s.shot('5-settings-general');
      // Only the settings' own box scrolls: the page around it fits the window (a wheel over the
      // margins, or keyboard focus on a far row, must not slide the whole page).
      assert.deepEqual(
        await s.script(`
      const main = document.querySelector('main.app-content');
      return [main.scrollHeight <= main.clientHeight, document.scrollingElement.scrollHeight <= innerHeight];`),
        [true, true],
      );
      // The compatibility layer's row, further down: Automatic names the Wine found here.
      await s.waitForElement('.settings-compat-layer', 'Automatic (/usr/bin/wine)');
      // Scrolled within the settings' own scrolling box, as a player's wheel does.
      const scrollSettingsTo = (selector) =>
        s.script(`
      const row = document.querySelector(${JSON.stringify(selector)});
      let box = row.parentElement;
      while (box && !(box.scrollHeight > box.clientHeight && /auto|scroll/.test(getComputedStyle(box).overflowY))) {
        box = box.parentElement;
      }
      if (box) box.scrollTop += row.getBoundingClientRect().top - box.getBoundingClientRect().top - 120;`);
      await scrollSettingsTo('.settings-compat-layer');
      await sleep(300); // the scroll has settled
      await s.shot('5-settings-compatibility-layer');
      await scrollSettingsTo('.settings-field'); // back to the first row
      try {
        await chooseFromDropdown(s, 'Language', 'Français');
        await s.waitFor('the sidebar in French', async () =>
          (
            await s.script(
              "return [...document.querySelectorAll('nav.sidebar .hud-btn')].map((b) => b.getAttribute('aria-label'));",
            )
          ).includes('Paramètres'),
        );
        const tooltips = await s.script(
          "return [...document.querySelectorAll('nav.sidebar [role=tooltip]')].map((t) => t.textContent.trim());",
        );
        assert.ok(tooltips.includes('Paramètres') && !tooltips.includes('Settings'), JSON.stringify(tooltips));
        await s.waitForElement('.settings-tabs .hud-tabs__tab', 'Général');
        await s.waitForElement('.hud-online-players .hud-badge', '12 joueurs en ligne');
        await s.shot('5-settings-french');
      } finally {
        await chooseFromDropdown(s, 'Langue', 'English').catch(() => {});
      }
      await s.waitForElement('.settings-tabs .hud-tabs__tab', 'General');
      await s.waitForElement('.hud-online-players .hud-badge', '12 players online');
    },
  );

  test('5b. settings: game options are written to .gameopts at once', FLOW, async () => {
    await s.click('.settings-tabs .hud-tabs__tab', 'Game');
    await s.waitForElement('.settings-field__label', 'Resolution');
    await s.shot('5-settings-game');
    const options = path.join(installFolder(), '.gameopts');
    await chooseFromDropdown(s, 'Resolution', '960x720');
    await waitForFile('scale written', options, (text) => text.includes('--scale=3\n'));
    await (await fieldControl(s, 'Auto-save', '.hud-toggle')).click();
    await waitForFile('auto-save written', options, (text) => text.includes('--auto_save=true\n'));
    assert.equal(read(options), '--auto_save=true\n--lang=fr\n--master_volume=50\n--scale=3\n');
  });

  test('5e. settings: Verify finds a changed and a missing file, Repair rewrites only them', FLOW, async () => {
    const folder = installFolder();
    const { files } = JSON.parse(read(folder, 'installed-files.json'));
    const verifyButton = '.settings-field .hud-btn';
    await s.click('.settings-tabs .hud-tabs__tab', 'Game');
    await s.click(verifyButton, 'Verify');
    await s.waitForElement('.settings-verify-result', `All ${files.length} files are intact.`);

    // A changed byte in one file, another file gone, and a file of the player's that is not theirs
    // to check.
    const [changed, missing] = files.filter((file) => file.size > 0).map((file) => file.path);
    const original = fs.readFileSync(path.join(folder, changed));
    const damaged = Buffer.from(original);
    damaged[0] ^= 0xff;
    fs.writeFileSync(path.join(folder, changed), damaged);
    fs.rmSync(path.join(folder, missing));
    fs.writeFileSync(path.join(folder, 'notes.txt'), 'my own notes');
    await s.click(verifyButton, 'Verify');
    await s.waitForElement('.settings-verify-result', '2 files are damaged.');
    await s.shot('5-verify-damaged');

    await s.click('.settings-verify-result .hud-btn', 'Repair');
    await s.waitForElement('.settings-verify-result', `All ${files.length} files are intact.`, 60_000);
    assert.deepEqual(fs.readFileSync(path.join(folder, changed)), original);
    assert.ok(fs.existsSync(path.join(folder, missing)));
    assert.equal(read(folder, 'notes.txt'), 'my own notes');
    fs.rmSync(path.join(folder, 'notes.txt'));
  });

  test(
    '5c. settings: the About tab shows the launcher facts and a credits card opens a member card',
    FLOW,
    async () => {
      await s.click('.settings-tabs .hud-tabs__tab', 'About');
      await s.waitForElement('.settings-info-row__value', '1.0.4');
      await s.shot('5-settings-about');
      await s.click('.settings-team-card');
      await s.waitForElement(`${openModal} .team-member-modal`);
      await s.shot('5-member-card');
      await pressKey(s, Key.ESCAPE);
      await s.waitForGone(`${openModal} .team-member-modal`);
    },
  );

  test('5d. settings: uninstall removes the game and keeps Saves', FLOW, async () => {
    const folder = installFolder();
    fs.writeFileSync(path.join(folder, 'Saves', 'slot1.sav'), 'hero at level 12');
    await s.click('.settings-tabs .hud-tabs__tab', 'Game');
    await s.click('.settings-uninstall-btn');
    await s.waitForElement(`${openModal} .hud-modal__title`, 'Uninstall the game?');
    await s.shot('5-uninstall-confirm');
    await s.click(`${openModal} .hud-modal__actions .hud-btn`, 'Uninstall');
    await s.waitForElement('.settings-restart-notice', "The game isn't installed");
    assert.deepEqual(fs.readdirSync(folder), ['Saves']);
    assert.equal(read(folder, 'Saves', 'slot1.sav'), 'hero at level 12');
    await s.navigate('Home');
    await s.waitForElement('.hud-game-version-text.is-warn', 'Not installed');
    await s.waitForElement(homeButton, 'Download');
  });

  test('4. install into a picked folder, move it from the settings, and a refused target', FLOW, async () => {
    const games = path.join(profile.root, 'Games');
    const picked = path.join(games, 'Quorvalix Picked'); // a space on purpose
    const moved = path.join(games, 'Moved');
    fs.mkdirSync(picked, { recursive: true });
    fs.mkdirSync(moved, { recursive: true });

    await s.click(homeButton, 'Download');
    await s.waitForElement(`${openModal} .hud-path__text`, profile.defaultInstall);
    answerFolderDialog(profile, 'cancel');
    await s.click(`${openModal} .hud-path__browse`);
    await sleep(500);
    assert.equal(await s.text(`${openModal} .hud-path__text`), profile.defaultInstall, 'cancel keeps the folder');
    answerFolderDialog(profile, picked);
    await s.click(`${openModal} .hud-path__browse`);
    await s.waitForElement(`${openModal} .hud-path__text`, picked);
    await s.shot('4-install-dialog-picked-folder');
    await s.click(`${openModal} .hud-modal__actions .hud-btn`, 'CONFIRMER');
    await s.waitForGone('.home-download-overlay', null, 60_000);
    await s.waitForElement('.hud-game-version-text', 'Game version: 1.2.0');
    assert.equal(installFolder(), picked, 'the configuration names the picked folder');
    assert.equal(read(picked, 'version.txt'), '1.2.0');
    assert.equal(read(picked, 'Saves', 'slot1.sav'), 'hero at level 12', 'the saves moved along');
    assert.ok(!fs.existsSync(path.join(profile.defaultInstall, 'Saves')), 'nothing left behind');

    // Move from the settings, with the overlay.
    await s.navigate('Settings');
    await s.click('.settings-tabs .hud-tabs__tab', 'Game');
    await s.waitForElement('.hud-path__text', picked);
    answerFolderDialog(profile, moved);
    await s.click('.hud-path__browse');
    await s.waitForElement('.settings-install-pending', `Move the installation to: ${moved}?`);
    await s.shot('4-settings-move-pending');
    await recordProgressLabels(s, '.settings-migration-overlay');
    await s.click('.settings-install-pending .hud-btn', 'Move');
    await s.waitForElement('.settings-migration-overlay');
    await s.shot('4-settings-move-overlay');
    await s.waitForGone('.settings-migration-overlay', null, 30_000);
    assert.ok((await recordedLabels(s)).includes('MOVING'));
    await s.waitForElement('.hud-path__text', moved);
    assert.equal(installFolder(), moved, 'the configuration names the new folder');
    assert.equal(read(moved, 'version.txt'), '1.2.0');
    assert.equal(read(moved, 'Saves', 'slot1.sav'), 'hero at level 12');
    assert.ok(!fs.existsSync(path.join(picked, 'Quorvalix.exe')), 'the old folder was emptied');

    // A target inside the installation is refused and nothing moves.
    const inside = path.join(moved, 'Inner');
    fs.mkdirSync(inside);
    answerFolderDialog(profile, inside);
    await s.click('.hud-path__browse');
    await s.waitForElement('.settings-install-pending', inside);
    await s.click('.settings-install-pending .hud-btn', 'Move');
    await s.waitForElement(
      '.settings-panel',
      'Move failed: the new install folder cannot be inside the current one',
      15_000,
    );
    await s.waitForGone('.settings-migration-overlay');
    await s.waitForElement('.settings-install-pending', inside); // still pending
    await s.script(
      `const line = [...document.querySelectorAll('.settings-panel *')]
         .find((element) => element.children.length === 0 && element.textContent.startsWith('Move failed: '));
       line?.scrollIntoView({ block: 'center' });`,
    );
    await sleep(300);
    await s.shot('4-settings-move-refused');
    assert.equal(installFolder(), moved);
    assert.ok(fs.existsSync(path.join(moved, 'Quorvalix.exe')));
    await s.click('.settings-install-pending .hud-btn', 'Cancel');
    await s.waitForGone('.settings-install-pending');
  });

  test(
    '6. changelog: both tabs list the releases with labels; the notes render Markdown and show HTML as text',
    FLOW,
    async () => {
      await s.navigate('Changelog');
      await s.waitFor('three game releases', async () => (await s.texts('.changelog-entry-version')).length === 3);
      assert.deepEqual(await s.texts('.changelog-entry-version'), ['v1.2.0', 'v1.1.0', 'v1.0.0']);
      assert.deepEqual(await s.texts('.changelog-group-label'), ['Latest patch', 'Previous patch', 'Then']);
      assert.deepEqual(await s.texts('.changelog-entry-title'), [
        'Quorvalix 1.2.0 — The Ember Vaults',
        'Quorvalix 1.1.0 — Tidewater',
        'Quorvalix 1.0.0 — First Light',
      ]);
      await s.shot('6-changelog-game');

      await s.click('.changelog-entry', 'v1.2.0');
      const notes = `${openModal} .changelog-entry-body`;
      await s.waitForElement(`${openModal} .hud-modal__title`, 'Quorvalix 1.2.0 — The Ember Vaults');
      await s.waitForElement(`${notes} h2`, 'The Ember Vaults');
      const rendered = await s.script(
        `const body = document.querySelector(arguments[0]);
       return {
         headings: [...body.querySelectorAll('h3')].map((h) => h.textContent),
         items: body.querySelectorAll('li').length,
         strong: body.querySelector('strong')?.textContent ?? null,
         struck: body.querySelector('del')?.textContent ?? null,
         task: !!body.querySelector('input[type=checkbox]'),
         link: body.querySelector('a[href="https://example.org/quorvalix/1.2.0"]')?.textContent ?? null,
         html: [...body.querySelectorAll('b, script')].length,
         text: body.textContent,
       };`,
        notes,
      );
      assert.deepEqual(rendered.headings, ['New', 'Known issues']);
      assert.ok(rendered.items >= 3, JSON.stringify(rendered));
      assert.equal(rendered.strong, 'twelve');
      assert.equal(rendered.struck, 'Fixed');
      assert.ok(rendered.task, 'task-list item');
      assert.equal(rendered.link, 'https://example.org/quorvalix/1.2.0');
      assert.equal(rendered.html, 0, 'HTML in the notes is not interpreted');
      assert.ok(
        rendered.text.includes('<b>this</b>') && rendered.text.includes('<script>alert("vault")</script>'),
        rendered.text,
      );
      await s.shot('6-changelog-notes');
      await pressKey(s, Key.ESCAPE);
      await s.waitForGone(`${openModal} .changelog-entry-body`);

      await s.click('.changelog-entry', 'v1.1.0');
      await s.waitForElement(`${notes} table`);
      assert.equal(await s.script(`return document.querySelectorAll(arguments[0] + ' tbody tr').length;`, notes), 2);
      await s.click(`${openModal} .hud-modal__close`);
      await s.waitForGone(`${openModal} .changelog-entry-body`);

      await s.click('.changelog-tabs .hud-tabs__tab', 'Patch Launcher');
      await s.waitFor('the launcher releases', async () => (await s.texts('.changelog-entry-version'))[0] === 'v1.0.4');
      assert.deepEqual(await s.texts('.changelog-entry-version'), ['v1.0.4', 'v1.0.3', 'v1.0.2']);
      assert.deepEqual(await s.texts('.changelog-entry-title'), ['Launcher 1.0.4', 'Hotfix', 'Launcher 1.0.2']);
      assert.deepEqual(await s.texts('.changelog-group-label'), ['Latest patch', 'Previous patch', 'Then']);
      await s.shot('6-changelog-launcher');
    },
  );

  test('the runner: seven quick clicks on the logo, a run to game over, Escape closes it', FLOW, async () => {
    await s.navigate('Home');
    await s.waitForElement('.home-logo-wrap');
    await s.script("const logo = document.querySelector('.home-logo-wrap'); for (let i = 0; i < 7; i++) logo.click();");
    await s.waitForElement('.easter-egg-overlay canvas.easter-egg-canvas');
    await sleep(800); // the sprites load
    await s.shot('runner-ready');
    await pressKey(s, Key.SPACE);
    // Nobody jumps: an obstacle ends the run, and the score (kept as the best) stops growing.
    const best = async () => Number(await s.script("return localStorage.getItem('easterEggRunner.bestScore');"));
    let last = -1;
    await s.waitFor(
      'the run to end',
      async () => {
        const now = await best();
        const ended = now > 0 && now === last;
        last = now;
        if (!ended) await sleep(1500);
        return ended;
      },
      60_000,
    );
    await s.shot('runner-game-over');
    await pressKey(s, Key.ESCAPE);
    await s.waitForGone('.easter-egg-overlay');
  });

  test(
    "7. presence: the badge shows the service's count, Offline while it is down, the count again after",
    FLOW,
    async () => {
      service.setOnlinePlayers(17);
      await s.waitForElement('.hud-online-players .hud-badge--ok', '17 players online');
      await s.shot('7-badge-online');
      await service.stop();
      await s.waitForElement('.hud-online-players .hud-badge--warn', 'Offline');
      await s.shot('7-badge-offline');
      service.setOnlinePlayers(23);
      await service.start();
      await s.waitForElement('.hud-online-players .hud-badge--ok', '23 players online', 15_000);
      await s.shot('7-badge-online-again');
      await close(s);
    },
  );

  test(
    '8a. F5 during an automatic launcher update neither reloads the page nor starts a second update',
    FLOW,
    async () => {
      // A profile of its own: automatic updates stay on in its storage, and nothing else sees them.
      const own = makeProfile('f5-update');
      service.offerLauncherUpdate(true);
      service.tamperSignature(true); // the update ends refused, so the launcher under test stays as it is
      service.setFault('launcher', 'slow', 6000); // the download is still under way when F5 comes
      const launcherDownloads = () =>
        service.requests.filter((line) =>
          /^GET \/_objects\/launcher\/[^/]+\/quorvalix-launcher-linux-x86_64$/.test(line),
        ).length;
      let w = null;
      try {
        w = await Session.start({ binary: config.launcher, profile: own, shots, name: 'f5-update' });
        sessions.add(w);
        await w.waitForElement('.launcher-update-alert');
        await w.script("localStorage.setItem('quorvalix.autoUpdate', 'true');");
        const before = launcherDownloads();
        await w.driver.navigate().refresh(); // a fresh page with automatic updates on starts the update itself
        await w.waitForElement('.launcher-update-overlay .hud-progress', 'DOWNLOADING');
        await w.waitFor('the download to be asked for', () => launcherDownloads() === before + 1);
        await w.script('window.__e2eSamePage = true;');

        await pressKey(w, Key.F5);
        await pressKey(w, Key.TAB);
        await pressKey(w, Key.ENTER);
        await sleep(1500);
        assert.equal(await w.script('return window.__e2eSamePage === true;'), true, 'F5 reloaded the page');
        assert.ok(await w.find('.launcher-update-overlay .hud-progress', 'DOWNLOADING'), 'the overlay stays');
        await w.shot('8a-update-after-f5');

        await w.waitForElement(
          '.launcher-update-error',
          'update signature verification failed — refusing to install',
          60_000,
        );
        assert.equal(launcherDownloads(), before + 1, 'one launcher download');
        await w.shot('8a-update-refused');
        await w.click('.launcher-update-box .hud-btn', 'Cancel');
        await w.waitForGone('.launcher-update-overlay');
      } finally {
        service.setFault('launcher', null);
        service.tamperSignature(false);
        service.offerLauncherUpdate(false);
        if (w) await close(w);
        fs.rmSync(own.root, { recursive: true, force: true });
      }
    },
  );

  test(
    '8. self-update through the prompt: a tampered signature is refused, then the signed build replaces the launcher',
    FLOW,
    async () => {
      // The update replaces the executable it runs from: a copy in a folder of its own.
      const installed = path.join(profile.root, 'Quorvalix Launcher', 'quorvalix-launcher');
      fs.mkdirSync(path.dirname(installed), { recursive: true });
      fs.copyFileSync(config.launcher, installed);
      fs.chmodSync(installed, 0o755);
      assert.ok(config.nextLauncher && config.secretKey, 'the demo build has a newer signed launcher');
      service.offerLauncherUpdate(true);
      service.tamperSignature(true);
      service.setThrottle(LAUNCHER_THROTTLE);

      const u = await open('self-update', installed);
      const first = u.launcherPid();
      await u.waitForElement(
        '.launcher-update-alert',
        `A new launcher version (${config.nextLauncherVersion}) is available.`,
      );
      await u.waitForElement('.titlebar-update-btn');
      await u.shot('8-update-notice');

      await recordProgressLabels(u, '.launcher-update-overlay');
      await u.click('.titlebar-update-btn .hud-btn');
      await u.waitForElement('.launcher-update-overlay .hud-progress', 'DOWNLOADING');
      await u.waitFor('some of the launcher downloaded', async () =>
        /^[1-9]\d?%$/.test((await u.text('.launcher-update-overlay .hud-progress__value')) ?? ''),
      );
      await u.shot('8-update-overlay');
      await u.waitForElement(
        '.launcher-update-error',
        'update signature verification failed — refusing to install',
        60_000,
      );
      assert.equal(
        await u.text('.launcher-update-error'),
        'update signature verification failed — refusing to install',
      );
      assert.deepEqual(await recordedLabels(u), ['DOWNLOADING'], 'no INSTALLING before a refusal');
      await u.waitForElement('.launcher-update-box .hud-btn', 'Cancel');
      await u.shot('8-update-refused');
      assert.deepEqual(fs.readdirSync(profile.temporary), [], 'the refused download is deleted');
      await u.click('.launcher-update-box .hud-btn', 'Cancel');
      await u.waitForGone('.launcher-update-overlay');
      await u.waitForElement('.titlebar-update-btn');

      service.tamperSignature(false);
      await u.click('.titlebar-update-btn .hud-btn');
      const { updated } = await waitForHandOver(installed, first);
      assert.equal(isAlive(first), false, 'the old launcher has quit');
      assert.equal(updated.length, 1, 'one launcher runs from the old path');
      updatedLauncher = updated[0];
      assert.ok(
        fs.readFileSync(installed).equals(fs.readFileSync(config.nextLauncher)),
        'the old path holds the newer build',
      );
      assert.deepEqual(commandLineOf(updatedLauncher), [installed], 'started as a player starts it');
      const window = await findWindow(updatedLauncher);
      await windowShot(window, shots, '8-updated-launcher');
      await sleep(5000); // its start-up checks and the presence socket answer
      await windowShot(window, shots, '8-updated-launcher');
      sessions.delete(u);
      await u.close();
    },
  );
});
