// End-to-end check of the real launcher window, driven through WebKitWebDriver.
//
//   xvfb-run -a -s "-screen 0 1600x900x24" \
//     node frontend/e2e/launcher.e2e.mjs <launcher binary> <artifacts folder>
//
// Needs an X display (DISPLAY), /usr/bin/WebKitWebDriver (Debian: webkit2gtk-driver), xprop and
// xdotool. Leaves the driver's log and a screenshot in the artifacts folder.
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import zlib from 'node:zlib';
import { Builder } from 'selenium-webdriver';

const WEBDRIVER = '/usr/bin/WebKitWebDriver';
const TITLE = 'Quorvalix Launcher';
const VERSION = '1.0.4';
const WIDTH = 1280;
const HEIGHT = 720;
const BACKGROUND = [0x1b, 0x26, 0x36];
// The whole run, start-up and clean-up included; a wedged driver must never hold CI.
const OVERALL_LIMIT_MS = 60_000;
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

/** Pids of every live descendant of `root`, read from /proc. */
function descendantsOf(root) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    // The command name may hold spaces and parentheses; the fields after its last ')' do not.
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const found = [];
  const queue = [root];
  while (queue.length) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

function executableOf(pid) {
  try {
    return fs.realpathSync(`/proc/${pid}/exe`);
  } catch {
    return null;
  }
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // already gone
  }
}

function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Rejects with `what` when `promise` has not settled within `ms`. */
function within(ms, what, promise) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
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
  for (const pid of started.pids) signal(pid, 'SIGKILL');
}

process.on('exit', killEverythingNow);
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
  };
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

async function xprop(windowId, property) {
  const { stdout } = await run('xprop', ['-id', windowId, property], { timeout: 5000 });
  return stdout;
}

/** Decodes an 8-bit, non-interlaced RGB or RGBA PNG into { width, height, channels, pixels }. */
function decodePng(buffer) {
  assert.equal(buffer.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', 'not a PNG');
  let offset = 8;
  let header = null;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0),
        height: body.readUInt32BE(4),
        depth: body[8],
        colour: body[9],
        interlace: body[12],
      };
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  assert.ok(header, 'PNG without IHDR');
  const { width, height, depth, colour, interlace } = header;
  assert.ok(depth === 8 && (colour === 2 || colour === 6) && interlace === 0,
    `unsupported PNG layout: depth ${depth}, colour type ${colour}, interlace ${interlace}`);
  const channels = colour === 6 ? 4 : 3;
  const stride = width * channels;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = pixels.subarray(y * stride, (y + 1) * stride);
    const above = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? row[x - channels] : 0;
      const b = above[x];
      const c = x >= channels ? above[x - channels] : 0;
      let predictor;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) >> 1; break;
        case 4: {
          const p = a + b - c;
          const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error(`bad PNG filter ${filter} on row ${y}`);
      }
      row[x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}

// The run ---------------------------------------------------------------------------------------

describe('launcher window driven by WebKitWebDriver', () => {
  let driver = null;

  before(async () => {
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
  }, { timeout: 30_000 });

  after(async () => {
    try {
      if (driver) await within(5000, 'closing the session', driver.quit());
    } catch (error) {
      console.error(`launcher.e2e: ${error.message}`);
    } finally {
      await stopDriver();
      if (started.profile) fs.rmSync(started.profile, { recursive: true, force: true });
    }
  }, { timeout: 15_000 });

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

    const sizeHints = await xprop(id, 'WM_NORMAL_HINTS');
    const size = (kind) => sizeHints.match(new RegExp(`${kind} size: (\\d+) by (\\d+)`))?.slice(1).map(Number);
    assert.deepEqual(size('minimum'), [WIDTH, HEIGHT], sizeHints);
    assert.deepEqual(size('maximum'), [WIDTH, HEIGHT], sizeHints);

    // flags, functions, decorations, input mode, status
    const motif = await xprop(id, '_MOTIF_WM_HINTS');
    const fields = motif.split('=')[1]?.split(',').map((field) => Number(field.trim()));
    assert.ok(fields && fields.length >= 3, `no Motif hints: ${motif}`);
    assert.ok(fields[0] & 0x2, `decorations flag unset: ${motif}`);
    assert.equal(fields[2], 0, `decorations: ${motif}`);
  });

  test('the page shows the name and the version it got from the back end', CHECK_LIMIT, async () => {
    // The version arrives through the bridge after the first render.
    const text = await driver.wait(
      async () => {
        const body = await driver.executeScript('return document.body.innerText;');
        return body.includes(`v${VERSION}`) && body;
      },
      5000,
      'the version never appeared on the page',
    );
    assert.match(text, /QUORVALIX/);
  });

  test('a screenshot shows the painted page', CHECK_LIMIT, async () => {
    // WebKitGTK 2.50 never answers this for a view whose hardware acceleration policy is NEVER.
    const shot = await within(8000, 'driver.takeScreenshot()', driver.takeScreenshot());
    const png = Buffer.from(shot, 'base64');
    const file = path.join(artifacts, 'launcher-e2e.png');
    fs.writeFileSync(file, png);

    const { width, height, channels, pixels } = decodePng(png);
    assert.deepEqual({ width, height }, { width: WIDTH, height: HEIGHT }, file);
    const at = (x, y) => [...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)];
    // Bottom corners: clear of the title bar, so the page's own background.
    assert.deepEqual(at(2, height - 3), BACKGROUND, `${file}: bottom-left`);
    assert.deepEqual(at(width - 3, height - 3), BACKGROUND, `${file}: bottom-right`);
    // A blank or unpainted view would be one colour; the text makes the middle band differ.
    let differing = 0;
    for (let y = Math.floor(height / 3); y < Math.floor((2 * height) / 3); y++) {
      for (let x = 0; x < width; x++) {
        if (at(x, y).some((value, i) => Math.abs(value - BACKGROUND[i]) > 48)) differing++;
      }
    }
    assert.ok(differing > 500, `${file}: only ${differing} pixels stand out from the background`);
  });
});
