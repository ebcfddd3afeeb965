// End-to-end check of the real launcher window, driven through WebKitWebDriver.
//
//   xvfb-run -a -s "-screen 0 1600x900x24" \
//     node frontend/e2e/launcher.e2e.mjs <launcher binary> <artifacts folder>
//
// Needs an X display (DISPLAY), /usr/bin/WebKitWebDriver (Debian: webkit2gtk-driver), xprop and
// xdotool; xsettingsd for the system's reduced-motion switch. Leaves the driver's log and a
// screenshot in the artifacts folder.
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { Builder } from 'selenium-webdriver';
import { descendantsOf, freePort, isAlive, killTreesAndWait, signal, sleep, within } from './support.mjs';

const WEBDRIVER = '/usr/bin/WebKitWebDriver';
const TITLE = 'Quorvalix Launcher';
const VERSION = '1.0.4';
const WIDTH = 1280;
const HEIGHT = 720;
const BACKGROUND = [0x1b, 0x26, 0x36];
const SIDEBAR = [0x16, 0x17, 0x1b];
// The whole run, start-up and clean-up included; a wedged driver must never hold CI.
const OVERALL_LIMIT_MS = 200_000; // a minute of it waits for the window to come to rest
// One check; a command the driver never answers fails its own check, and the rest still run.
const CHECK_LIMIT = { timeout: 10_000 };

const run = promisify(execFile);

function usageError(message) {
  console.error(`launcher.e2e: ${message}`);
  console.error('usage: node launcher.e2e.mjs <launcher binary> <artifacts folder>  (under an X server)');
  process.exit(2);
}

const [binaryArg, artifactsArg] = process.argv.slice(2);
if (!binaryArg || !artifactsArg) usageError('expected the launcher binary and an artifacts folder');
if (!process.env.DISPLAY) usageError('DISPLAY is not set: run under an X server, e.g. xvfb-run -a');
const binary = path.resolve(binaryArg);
try {
  fs.accessSync(binary, fs.constants.X_OK);
} catch {
  usageError(`not an executable file: ${binary}`);
}
try {
  fs.accessSync(WEBDRIVER, fs.constants.X_OK);
} catch {
  usageError(`${WEBDRIVER} is missing (Debian package webkit2gtk-driver)`);
}
const artifacts = path.resolve(artifactsArg);
fs.mkdirSync(artifacts, { recursive: true });

// Processes ------------------------------------------------------------------------------------

function executableOf(pid) {
  try {
    return fs.realpathSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

// Everything started here, so the clean-up (and the last-resort exit hook) can end it by pid.
const started = { driver: null, pids: new Set(), profile: null };

function rememberTree() {
  if (!started.driver?.pid) return;
  for (const pid of descendantsOf(started.driver.pid)) started.pids.add(pid);
}

function killEverythingNow() {
  rememberTree();
  if (started.driver?.pid) {
    signal(-started.driver.pid, 'SIGKILL'); // its own process group (spawned detached)
    signal(started.driver.pid, 'SIGKILL');
  }
  killTreesAndWait([...started.pids]); // ended before the profile they write into goes
}

process.on('exit', () => {
  killEverythingNow();
  if (started.profile) fs.rmSync(started.profile, { recursive: true, force: true });
});
for (const name of ['SIGINT', 'SIGTERM']) {
  process.on(name, () => {
    killEverythingNow();
    process.exit(1);
  });
}
const watchdog = setTimeout(() => {
  console.error(`launcher.e2e: gave up after ${OVERALL_LIMIT_MS / 1000} s; see ${artifacts}/webkitwebdriver.log`);
  killEverythingNow();
  process.exit(1);
}, OVERALL_LIMIT_MS);
watchdog.unref(); // only a guard: a finished run exits at once

/**
 * Makes a script that notes each address it is given the profile's default handler for web and
 * mail addresses, so "open in the default browser" can be seen to happen.
 */
function registerTestBrowser(profile) {
  const opener = path.join(profile, 'open-address.sh');
  fs.writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog(profile)}'\n`, { mode: 0o755 });
  const applications = path.join(profile, 'data', 'applications');
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(
    path.join(applications, 'quorvalix-test-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Test browser',
      `Exec=${opener} %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;',
      '',
    ].join('\n'),
  );
  fs.mkdirSync(path.join(profile, 'config'), { recursive: true });
  fs.writeFileSync(
    path.join(profile, 'config', 'mimeapps.list'),
    [
      '[Default Applications]',
      ...['http', 'https', 'mailto'].map((scheme) => `x-scheme-handler/${scheme}=quorvalix-test-browser.desktop`),
      '',
    ].join('\n'),
  );
}

function openedLog(profile) {
  return path.join(profile, 'opened.txt');
}

async function startDriver() {
  const port = await freePort();
  const log = fs.openSync(path.join(artifacts, 'webkitwebdriver.log'), 'w');
  // A throwaway profile: the launcher keeps its data under the XDG folders, and a run must neither
  // read nor leave behind a player's data.
  started.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvalix-e2e-'));
  const env = {
    ...process.env,
    XDG_DATA_HOME: path.join(started.profile, 'data'),
    XDG_CACHE_HOME: path.join(started.profile, 'cache'),
    XDG_CONFIG_HOME: path.join(started.profile, 'config'),
    // The page must see the user's languages in order, not just the process locale.
    LANGUAGE: 'it:fr_CA',
    LC_ALL: '',
    LC_MESSAGES: '',
    LANG: 'de_DE.UTF-8',
  };
  registerTestBrowser(started.profile);
  systemSettings.start(started.profile);
  const driver = spawn(WEBDRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
    detached: true, // a process group of its own, launcher included, to end in one go
    stdio: ['ignore', log, log],
    env,
  });
  fs.closeSync(log);
  started.driver = driver;
  let exited = null;
  driver.on('exit', (code, sig) => {
    exited = sig ?? `code ${code}`;
  });
  driver.on('error', (error) => {
    exited = error.message;
  });

  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10_000;
  for (;;) {
    if (exited) throw new Error(`WebKitWebDriver ended at start-up (${exited}); see webkitwebdriver.log`);
    try {
      const response = await fetch(`${url}/status`, { signal: AbortSignal.timeout(1000) });
      if (response.ok) return url;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not answer ${url}/status within 10 s`);
    await sleep(100);
  }
}

async function stopDriver() {
  const driver = started.driver;
  if (!driver?.pid) return;
  rememberTree();
  signal(-driver.pid, 'SIGTERM');
  const deadline = Date.now() + 3000;
  while (Date.now() < deadline && [driver.pid, ...started.pids].some(isAlive)) await sleep(50);
  killEverythingNow();
  started.driver = null;
}

// Page helpers ---------------------------------------------------------------------------------

/** Calls the bridge in the page; reports how the promise settled instead of throwing. */
function callBridge(driver, service, name, args) {
  return driver.executeAsyncScript(
    `const [service, name, args, done] = arguments;
     window.quorvalix.call(service, name, args).then(
       (value) => done({ settled: 'resolved', value }),
       (reason) => done({
         settled: 'rejected',
         type: typeof reason,
         reason: typeof reason === 'string' ? reason : String(reason),
       }));`,
    service,
    name,
    args,
  );
}

const xdotool = (...args) => run('xdotool', args.map(String), { timeout: 5000 });

async function windowPosition(windowId) {
  const { stdout } = await run('xdotool', ['getwindowgeometry', windowId], { timeout: 5000 });
  return stdout
    .match(/Position: (-?\d+),(-?\d+)/)
    .slice(1)
    .map(Number);
}

/** An XSETTINGS manager for the display, as a desktop runs one: how GTK learns the system's wishes. */
const systemSettings = {
  file: null,
  process: null,
  start(folder) {
    this.file = path.join(folder, 'xsettingsd.conf');
    this.write({ 'Gtk/EnableAnimations': 1 });
    this.process = spawn('xsettingsd', ['-c', this.file], { stdio: 'ignore' });
    this.process.on('error', () => (this.process = null));
  },
  write(values) {
    fs.writeFileSync(
      this.file,
      Object.entries(values)
        .map(([key, value]) => `${key} ${value}\n`)
        .join(''),
    );
  },
  /** Changes the settings live; every GTK program on the display follows. */
  change(values) {
    this.write(values);
    this.process?.kill('SIGHUP');
  },
  stop() {
    this.process?.kill();
    this.process = null;
  },
};

async function xprop(windowId, property) {
  const { stdout } = await run('xprop', ['-id', windowId, property], { timeout: 5000 });
  return stdout;
}

/** The window as the X server shows it: saved as PNG, returned as raw RGB pixels. */
async function grabWindow(windowId, file) {
  await run('import', ['-window', windowId, file], { timeout: 8000 });
  const { stdout } = await run('convert', [file, '-depth', '8', 'rgb:-'], {
    timeout: 8000,
    encoding: 'buffer',
    maxBuffer: 64 * 1024 * 1024,
  });
  const { stdout: size } = await run('identify', ['-format', '%w %h', file], { timeout: 5000 });
  const [width, height] = String(size).trim().split(' ').map(Number);
  return { width, height, channels: 3, pixels: stdout };
}

function pixelAt({ width, channels, pixels }, x, y) {
  const offset = (y * width + x) * channels;
  return [...pixels.subarray(offset, offset + 3)];
}

/** How many pixels differ between two grabs, within [x0, x1) × [y0, y1) (the whole image unless given). */
function pixelsChanged(a, b, [x0, y0, x1, y1] = [0, 0, a.width, a.height]) {
  let count = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const offset = (y * a.width + x) * a.channels;
      if (a.pixels.compare(b.pixels, offset, offset + 3, offset, offset + 3) !== 0) count++;
    }
  }
  return count;
}

/** Pixels of the middle band far from the background: the name and the version when painted. */
function pixelsStandingOut(image) {
  let count = 0;
  for (let y = Math.floor(image.height / 3); y < Math.floor((2 * image.height) / 3); y++) {
    for (let x = 0; x < image.width; x++) {
      if (pixelAt(image, x, y).some((value, i) => Math.abs(value - BACKGROUND[i]) > 48)) count++;
    }
  }
  return count;
}

// The run ---------------------------------------------------------------------------------------

describe('launcher window driven by WebKitWebDriver', () => {
  let driver = null;
  let launcherWindow = null; // X window id, found by the frameless check

  before(
    async () => {
      const server = await startDriver();
      driver = await within(
        15_000,
        'new session',
        new Builder()
          .disableEnvironmentOverrides() // SELENIUM_REMOTE_URL and friends must not redirect this run
          .usingServer(server)
          .withCapabilities({
            browserName: 'quorvalix-launcher', // the launcher's program name, which it reports to WebKit
            'webkitgtk:browserOptions': { binary, args: ['--automation'] },
          })
          .build(),
      );
      rememberTree();
      await driver.manage().setTimeouts({ script: 10_000 });
      // The session is up before the page has loaded; scripts may fail while it is still loading.
      await driver.wait(
        async () => {
          try {
            return await driver.executeScript(
              "return document.readyState === 'complete' && typeof window.quorvalix === 'object';",
            );
          } catch {
            return false;
          }
        },
        15_000,
        'the launcher page did not finish loading with window.quorvalix installed',
      );
    },
    { timeout: 30_000 },
  );

  after(
    async () => {
      try {
        if (driver) await within(5000, 'closing the session', driver.quit());
      } catch (error) {
        console.error(`launcher.e2e: ${error.message}`);
      } finally {
        await stopDriver();
        systemSettings.stop();
        if (started.profile) fs.rmSync(started.profile, { recursive: true, force: true });
      }
    },
    { timeout: 15_000 },
  );

  test('the session drives the launcher’s own page, not a fresh view', CHECK_LIMIT, async () => {
    assert.match(await driver.getCurrentUrl(), /^app:\/\/main\//);
    assert.equal(await driver.getTitle(), TITLE);
  });

  test('App.GetLauncherVersion resolves with the launcher version', CHECK_LIMIT, async () => {
    assert.deepEqual(await callBridge(driver, 'App', 'GetLauncherVersion', []), {
      settled: 'resolved',
      value: VERSION,
    });
  });

  test('runtime.Environment resolves with an object for linux', CHECK_LIMIT, async () => {
    const outcome = await callBridge(driver, 'runtime', 'Environment', []);
    assert.equal(outcome.settled, 'resolved', JSON.stringify(outcome));
    assert.equal(typeof outcome.value, 'object');
    assert.equal(outcome.value.platform, 'linux');
  });

  test('failed calls reject with a plain string naming what failed', CHECK_LIMIT, async () => {
    // One case per place in the shell that turns a call down.
    const cases = [
      { service: 'App', name: 'NoSuchOperation', mentions: 'App.NoSuchOperation' },
      { service: 'runtime', name: 'NoSuchOperation', mentions: 'runtime.NoSuchOperation' },
      { service: 'NoSuchService', name: 'Anything', mentions: 'NoSuchService' },
    ];
    for (const { service, name, mentions } of cases) {
      const outcome = await callBridge(driver, service, name, []);
      const label = `${service}.${name}: ${JSON.stringify(outcome)}`;
      assert.equal(outcome.settled, 'rejected', label);
      assert.equal(outcome.type, 'string', label);
      assert.ok(outcome.reason.includes(mentions), label);
    }
    // The page is still answering after the refusals.
    assert.equal((await callBridge(driver, 'App', 'GetLauncherVersion', [])).value, VERSION);
  });

  test(
    'runtime.BrowserOpenURL hands web addresses to the default browser and refuses others',
    CHECK_LIMIT,
    async () => {
      const address = 'https://example.com/notes?tab=1&x=y';
      assert.deepEqual(await callBridge(driver, 'runtime', 'BrowserOpenURL', [address]), {
        settled: 'resolved',
        value: null,
      });
      const log = openedLog(started.profile);
      await driver.wait(async () => fs.existsSync(log), 5000, 'the default browser was not started');
      assert.equal(fs.readFileSync(log, 'utf8'), `${address}\n`);

      for (const refused of ['file:///etc/passwd', 'javascript:alert(1)']) {
        const outcome = await callBridge(driver, 'runtime', 'BrowserOpenURL', [refused]);
        assert.equal(outcome.settled, 'rejected', refused);
        assert.match(outcome.reason, /^refusing to open /, refused);
      }
      assert.equal(fs.readFileSync(log, 'utf8'), `${address}\n`);
    },
  );

  test("the page sees the user's preferred languages in order", CHECK_LIMIT, async () => {
    // WebKit shows the page only the first one; the environment record carries the whole list.
    const first = await driver.executeScript('return navigator.languages;');
    assert.deepEqual(
      first.map((tag) => tag.toLowerCase()),
      ['it'],
    );
    const environment = await callBridge(driver, 'runtime', 'Environment', []);
    assert.deepEqual(environment.value?.languages, ['it', 'fr-CA', 'de-DE']);
  });

  test(`the window is ${WIDTH}×${HEIGHT}`, CHECK_LIMIT, async () => {
    const { width, height } = await driver.manage().window().getRect();
    assert.deepEqual({ width, height }, { width: WIDTH, height: HEIGHT });
  });

  test('the X window is frameless and cannot be resized', CHECK_LIMIT, async () => {
    const launcher = [...started.pids].find((pid) => executableOf(pid) === fs.realpathSync(binary));
    assert.ok(launcher, 'no launcher process under WebKitWebDriver');
    const { stdout } = await run('xdotool', ['search', '--all', '--pid', String(launcher), '--name', `^${TITLE}$`], {
      timeout: 5000,
    });
    const windows = stdout.split(/\s+/).filter(Boolean);
    assert.equal(windows.length, 1, `windows titled "${TITLE}" of pid ${launcher}: ${windows.join(', ')}`);
    const [id] = windows;
    launcherWindow = id;

    const sizeHints = await xprop(id, 'WM_NORMAL_HINTS');
    const size = (kind) =>
      sizeHints
        .match(new RegExp(`${kind} size: (\\d+) by (\\d+)`))
        ?.slice(1)
        .map(Number);
    assert.deepEqual(size('minimum'), [WIDTH, HEIGHT], sizeHints);
    assert.deepEqual(size('maximum'), [WIDTH, HEIGHT], sizeHints);

    // flags, functions, decorations, input mode, status
    const motif = await xprop(id, '_MOTIF_WM_HINTS');
    const fields = motif
      .split('=')[1]
      ?.split(',')
      .map((field) => Number(field.trim()));
    assert.ok(fields && fields.length >= 3, `no Motif hints: ${motif}`);
    assert.ok(fields[0] & 0x2, `decorations flag unset: ${motif}`);
    assert.equal(fields[2], 0, `decorations: ${motif}`);
  });

  test("the page shows its chrome in the language chosen from the shell's list", CHECK_LIMIT, async () => {
    // The first preferred language ("it") is supported, so the sidebar speaks Italian.
    const names = await driver.wait(
      async () => {
        const found = await driver.executeScript(
          "return [...document.querySelectorAll('nav.sidebar .hud-btn')].map((b) => b.getAttribute('aria-label'));",
        );
        return found.length > 0 && found;
      },
      5000,
      'the sidebar never appeared on the page',
    );
    assert.deepEqual(names.slice(0, 3), ['Home', 'Changelog', 'Impostazioni']);
    const logo = await driver.executeScript("return document.querySelector('img.sidebar-logo')?.alt;");
    assert.equal(logo, TITLE);
  });

  test('a press on the drag strip moves the window; text elsewhere does not', CHECK_LIMIT, async () => {
    assert.ok(launcherWindow, 'the launcher window was not found');
    const where = () => windowPosition(launcherWindow);
    const dragFrom = async (dx, dy) => {
      const [x, y] = await where();
      await xdotool('mousemove', x + dx, y + dy);
      await sleep(100);
      // The pointer moves on at once, before the page has asked for the drag: the window must
      // still end up where the pointer took it.
      await xdotool('mousedown', 1);
      await xdotool('mousemove', x + dx + 90, y + dy + 40);
      await sleep(400);
      await xdotool('mouseup', 1);
      await sleep(300);
      return where();
    };
    const [x0, y0] = await where();
    // The page area in the middle of the window carries no drag marker.
    assert.deepEqual(await dragFrom(WIDTH / 2, HEIGHT / 2), [x0, y0]);
    // The strip along the top does (away from the close button at the right).
    assert.deepEqual(await dragFrom(300, 12), [x0 + 90, y0 + 40]);
  });

  test('a screenshot shows the painted page', { timeout: 15_000 }, async () => {
    const file = path.join(artifacts, 'launcher-e2e.png');
    // The first shot after start-up can be the frame from before the page painted (all
    // background), so the page gets a few seconds to show up in one.
    const deadline = Date.now() + 8000;
    let image;
    let standingOut;
    assert.ok(launcherWindow, 'the launcher window was not found');
    do {
      // Taken from the X server rather than through WebDriver: it shows what a player sees, and
      // WebKitGTK 2.50 never answers WebDriver's screenshot of a view without acceleration.
      image = await grabWindow(launcherWindow, file);
      standingOut = pixelsStandingOut(image);
      if (standingOut > 500) break;
      await sleep(250);
    } while (Date.now() < deadline);

    const { width, height } = image;
    assert.deepEqual({ width, height }, { width: WIDTH, height: HEIGHT }, file);
    // Bottom corners: the sidebar's fill at the left; the darkened edge of the main area at the right.
    assert.deepEqual(pixelAt(image, 2, height - 3), SIDEBAR, `${file}: bottom-left`);
    const bottomRight = pixelAt(image, width - 3, height - 3);
    assert.ok(
      bottomRight.every((value) => value < 0x30),
      `${file}: bottom-right ${bottomRight}`,
    );
    assert.ok(standingOut > 500, `${file}: only ${standingOut} pixels stand out from the background`);
  });

  // Over the bottom of the home page, away from the rotating tagline and the buttons: background only.
  const BACKGROUND_BAND = [100, 540, 900, HEIGHT];

  async function grabTwice(gapMs) {
    const first = await grabWindow(launcherWindow, path.join(artifacts, 'motion-a.png'));
    await sleep(gapMs);
    return [first, await grabWindow(launcherWindow, path.join(artifacts, 'motion-b.png'))];
  }

  async function motionOfPage() {
    return driver.executeScript(
      "return { motion: document.documentElement.dataset.motion, level: document.documentElement.dataset.motionLevel, reduce: matchMedia('(prefers-reduced-motion: reduce)').matches };",
    );
  }

  async function waitForMotion(what, check, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const state = await motionOfPage();
      if (check(state)) return state;
      if (Date.now() > deadline) assert.fail(`${what}: still ${JSON.stringify(state)} after ${timeoutMs} ms`);
      await sleep(250);
    }
  }

  async function touchWindow(dx) {
    const [x, y] = await windowPosition(launcherWindow);
    await xdotool('windowfocus', '--sync', launcherWindow);
    await xdotool('mousemove', '--sync', x + 640 + dx, y + 600);
  }

  test(
    'left alone for a minute, the focused window stands still; a touch wakes it at once',
    { timeout: 110_000 },
    async () => {
      assert.ok(launcherWindow, 'the launcher window was not found');
      await touchWindow(0);
      await waitForMotion('awake after the pointer moved', (state) => state.motion === 'moving', 3000);
      let [a, b] = await grabTwice(1000);
      assert.ok(pixelsChanged(a, b) > 0, 'the background moves while the player is there');

      const quietSince = Date.now();
      await waitForMotion('at rest a minute after the last input', (state) => state.motion === 'still', 80_000);
      assert.ok(Date.now() - quietSince > 50_000, 'it came to rest long before a minute without input');
      [a, b] = await grabTwice(2500);
      assert.equal(pixelsChanged(a, b), 0, 'nothing on the window is drawn at rest');

      await touchWindow(8);
      await waitForMotion('awake again after a touch', (state) => state.motion === 'moving', 2000);
      [a, b] = await grabTwice(1000);
      assert.ok(pixelsChanged(a, b) > 0, 'the background moves again');
    },
  );

  test(
    "the system's reduced-motion switch holds the background still while the player is there",
    { timeout: 30_000 },
    async (t) => {
      if (!systemSettings.process) return t.skip('xsettingsd is not installed');
      assert.ok(launcherWindow, 'the launcher window was not found');
      await touchWindow(0);
      assert.equal((await motionOfPage()).level, 'full');
      let [a, b] = await grabTwice(1500);
      assert.ok(pixelsChanged(a, b, BACKGROUND_BAND) > 0, 'the band sees the background move at first');
      try {
        systemSettings.change({ 'Gtk/EnableAnimations': 0 });
        await waitForMotion('reduced motion reported', (state) => state.reduce && state.level === 'reduced', 5000);
        await touchWindow(8);
        assert.equal((await motionOfPage()).motion, 'moving', 'awake: the player is there');
        await sleep(500); // the last frame before the switch has landed
        [a, b] = await grabTwice(1500);
        assert.equal(pixelsChanged(a, b, BACKGROUND_BAND), 0, 'the background holds one still frame');
      } finally {
        systemSettings.change({ 'Gtk/EnableAnimations': 1 });
      }
      await waitForMotion('full motion back', (state) => !state.reduce && state.level === 'full', 5000);
    },
  );
});
