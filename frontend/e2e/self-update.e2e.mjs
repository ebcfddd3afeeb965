// End-to-end self-update: the running launcher finds a newer launcher on a loopback release feed,
// downloads and verifies it, quits, and the apply process puts the new launcher in its place and
// starts it there.
//
//   xvfb-run -a -s "-screen 0 1600x900x24" node frontend/e2e/self-update.e2e.mjs \
//     <launcher> <newer launcher> <quorvalix-sign> <secret key embedded in both> <artifacts folder>
//
// The launcher is copied to a folder of its own first (the update replaces it) and started
// through WebKitWebDriver with --automation, under which QUORVALIX_LOOPBACK_API_BASE points its
// release feed at this script's server.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { Builder } from 'selenium-webdriver';
import {
  commandLineOf,
  freePort,
  isAlive,
  killTreesAndWait,
  parentOf,
  processesOf,
  signal,
  sleep,
  waitForHandOver,
  within,
} from './support.mjs';

const WEBDRIVER = '/usr/bin/WebKitWebDriver';
const OVERALL_LIMIT_MS = 120_000;

const [firstArg, nextArg, signToolArg, secretArg, artifactsArg] = process.argv.slice(2);
if (!artifactsArg || !process.env.DISPLAY) {
  console.error(
    'usage: node self-update.e2e.mjs <launcher> <newer launcher> <quorvalix-sign> ' +
      '<secret key> <artifacts folder>  (under an X server)',
  );
  process.exit(2);
}
const artifacts = path.resolve(artifactsArg);
fs.mkdirSync(artifacts, { recursive: true });

// Everything this run starts, to end by pid however it finishes.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvalix-self-update-'));
const installed = path.join(work, 'Quorvalix Launcher', 'quorvalix-launcher'); // a space on purpose
const started = { driver: null, launchers: new Set(), server: null };

function endEverything() {
  // The updated launcher too, and every launcher's web and network processes, before the folder
  // they write into goes.
  killTreesAndWait([...started.launchers, ...processesOf(installed)]);
  if (started.driver?.pid) signal(-started.driver.pid, 'SIGKILL');
}
process.on('exit', () => {
  endEverything();
  fs.rmSync(work, { recursive: true, force: true });
});
const watchdog = setTimeout(() => {
  console.error(`self-update.e2e: gave up after ${OVERALL_LIMIT_MS / 1000} s`);
  process.exit(1);
}, OVERALL_LIMIT_MS);
watchdog.unref();

// The newest launcher release: the newer build and its signature, made with the maintainer tool.
const release = path.join(work, 'release');
fs.mkdirSync(release);
const newer = fs.readFileSync(path.resolve(nextArg));
fs.writeFileSync(path.join(release, 'quorvalix-launcher-linux-x86_64'), newer);
await promisify(execFile)(path.resolve(signToolArg), [
  'sign',
  path.resolve(secretArg),
  path.join(release, 'quorvalix-launcher-linux-x86_64'),
]);

fs.mkdirSync(path.dirname(installed));
fs.copyFileSync(path.resolve(firstArg), installed);
fs.chmodSync(installed, 0o755);
const temporary = path.join(work, 'tmp');
fs.mkdirSync(temporary);

const requests = [];
let driver = null;

before(async () => {
  started.server = http.createServer((request, response) => {
    requests.push(request.url);
    const base = `http://127.0.0.1:${started.server.address().port}`;
    if (request.url.endsWith('/releases')) {
      response.setHeader('Content-Type', 'application/json');
      response.end(
        JSON.stringify([
          {
            tag_name: 'v99.0.0',
            html_url: `${base}/release`,
            assets: ['quorvalix-launcher-linux-x86_64', 'quorvalix-launcher-linux-x86_64.sig'].map((name) => ({
              name,
              browser_download_url: `${base}/download/${name}`,
            })),
          },
        ]),
      );
    } else if (request.url.startsWith('/download/')) {
      const file = path.join(release, path.basename(request.url));
      response.setHeader('Content-Type', 'application/octet-stream');
      fs.createReadStream(file).pipe(response);
    } else {
      response.statusCode = 404;
      response.end();
    }
  });
  await new Promise((resolve) => started.server.listen(0, '127.0.0.1', resolve));
  const apiBase = `http://127.0.0.1:${started.server.address().port}`;

  const port = await freePort();
  const log = fs.openSync(path.join(artifacts, 'self-update-webkitwebdriver.log'), 'w');
  started.driver = spawn(WEBDRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
    detached: true,
    stdio: ['ignore', log, log],
    env: {
      ...process.env,
      QUORVALIX_LOOPBACK_API_BASE: apiBase,
      TMPDIR: temporary, // the download lands here, on the install folder's file system
      XDG_DATA_HOME: path.join(work, 'data'),
      XDG_CACHE_HOME: path.join(work, 'cache'),
      XDG_CONFIG_HOME: path.join(work, 'config'),
    },
  });
  fs.closeSync(log);
  const server = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; tries++) {
    try {
      if ((await fetch(`${server}/status`, { signal: AbortSignal.timeout(1000) })).ok) break;
    } catch {
      // not listening yet
    }
    if (tries > 100) throw new Error('WebKitWebDriver did not start');
    await sleep(100);
  }
  driver = await within(
    20_000,
    'new session',
    new Builder()
      .disableEnvironmentOverrides()
      .usingServer(server)
      .withCapabilities({
        browserName: 'quorvalix-launcher',
        'webkitgtk:browserOptions': { binary: installed, args: ['--automation'] },
      })
      .build(),
  );
  await driver.manage().setTimeouts({ script: 60_000 });
  await driver.wait(async () => {
    try {
      return await driver.executeScript(
        "return document.readyState === 'complete' && typeof window.quorvalix === 'object';",
      );
    } catch {
      return false;
    }
  }, 15_000);
});

after(async () => {
  endEverything();
  await new Promise((resolve) => (started.server ? started.server.close(resolve) : resolve()));
});

test('the running launcher replaces itself with the newer release and starts it', async () => {
  const before = processesOf(installed);
  assert.equal(before.length, 1, 'the first launcher runs from the install folder');
  const [first] = before;
  started.launchers.add(first);

  const check = await driver.executeAsyncScript(
    `const done = arguments[0];
     window.quorvalix.call('App', 'GetLauncherVersionCheck', []).then(done, (e) => done(String(e)));`,
  );
  assert.equal(check.latestVersion, '99.0.0');
  assert.equal(check.updateAvailable, true);

  // The shell quits as soon as the apply process is started, so the answer may never come back.
  driver
    .executeAsyncScript(
      `const done = arguments[0];
     window.quorvalix.call('App', 'UpdateLauncher', []).then(done, (e) => done(String(e)));`,
    )
    .then(
      (answer) => console.log(`UpdateLauncher answered: ${JSON.stringify(answer)}`),
      () => {},
    );

  const { updated, apply } = await waitForHandOver(installed, first, 60_000);
  for (const pid of [...updated, ...apply]) started.launchers.add(pid);
  const seen = JSON.stringify(
    processesOf(installed).map((pid) => ({ pid, parent: parentOf(pid), commandLine: commandLineOf(pid) })),
  );
  assert.equal(isAlive(first), false, `the first launcher has quit; running: ${seen}`);
  assert.deepEqual(apply, [], `the apply process has ended; running: ${seen}`);
  assert.equal(updated.length, 1, `one launcher runs from the old path; running: ${seen}`);
  assert.ok(fs.readFileSync(installed).equals(newer), 'the old path holds the newer build');
  assert.deepEqual(fs.readdirSync(temporary), [], 'the download was moved into place');
  assert.deepEqual(requests.filter((url) => url.startsWith('/download/')).sort(), [
    '/download/quorvalix-launcher-linux-x86_64',
    '/download/quorvalix-launcher-linux-x86_64.sig',
  ]);

  // Still running a moment later: it started as a normal launcher, not just briefly.
  await sleep(2000);
  assert.ok(isAlive(updated[0]), 'the new launcher keeps running');
  assert.deepEqual(commandLineOf(updated[0]), [installed], 'started without arguments');
});
