// The Linux edition as a player installs it, against the local release service (which publishes
// both editions' executables): a per-user install (`cmake --install --prefix ~/.local`) updates
// itself through the prompt, taking only the Linux asset; the Debian package, installed for the
// whole system and run by an ordinary user, refuses the update at once with the reason and what to
// do, downloads nothing, starts no apply process and, with automatic updates on, starts nothing
// again by itself.
//
//   xvfb-run -a -s "-screen 0 1600x900x24" node frontend/e2e/linux-install.e2e.mjs \
//     <build tree with the test hooks> <artifacts folder>
//
// The package test needs root (it installs the package and makes a user of its own) and leaves a
// machine alone where the package is installed already.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { startReleaseService } from '../../tools/release-service/service.mjs';
import { Session, makeProfile } from './session.mjs';
import {
  commandLineOf,
  isAlive,
  isApplyProcess,
  parentOf,
  processesOf,
  signal,
  sleep,
  waitForHandOver,
} from './support.mjs';

const run = promisify(execFile);
const OVERALL_LIMIT_MS = 8 * 60_000;
const PACKAGE = 'quorvalix-launcher';
const LINUX_ASSET = 'quorvalix-launcher-linux-x86_64';
const WINDOWS_ASSET = 'Quorvalix-Launcher.exe';

const [buildArg, artifactsArg] = process.argv.slice(2);
if (!buildArg || !artifactsArg || !process.env.DISPLAY) {
  console.error('usage: node linux-install.e2e.mjs <build tree> <artifacts folder>  (under an X server)');
  process.exit(2);
}
const build = path.resolve(buildArg);
const config = JSON.parse(fs.readFileSync(path.join(build, 'release-service.json'), 'utf8'));
const shots = path.resolve(artifactsArg, 'linux-install');
fs.mkdirSync(shots, { recursive: true });

const sessions = new Set();
const cleanups = [];
let service = null;

process.on('exit', () => {
  for (const session of sessions) session.killNow();
});
const watchdog = setTimeout(() => {
  console.error(`linux-install.e2e: gave up after ${OVERALL_LIMIT_MS / 60_000} min; see ${shots}`);
  process.exit(1);
}, OVERALL_LIMIT_MS);
watchdog.unref();

before(async () => {
  assert.ok(config.nextLauncher && config.secretKey, 'the build tree has a newer signed launcher');
  service = await startReleaseService({ ...config, port: 0 }, { log: null, presenceIntervalMs: 60_000 });
  service.offerLauncherUpdate(true);
});

after(async () => {
  for (const session of sessions) await session.close();
  await service?.stop();
  for (const cleanup of cleanups.reverse()) await cleanup();
});

async function open(options) {
  const session = await Session.start({
    shots,
    ...options,
    env: { QUORVALIX_LOOPBACK_API_BASE: service.url, ...options.env },
  });
  sessions.add(session);
  return session;
}

async function close(session) {
  sessions.delete(session);
  await session.close();
}

/** The launcher asset downloads the service has seen (after its first `from` requests), by name. */
function launcherDownloads(from = 0) {
  return service.requests
    .slice(from)
    .map((line) => line.match(/^GET \/_objects\/launcher\/[^/]+\/(.+)$/)?.[1])
    .filter(Boolean)
    .map(decodeURIComponent);
}

/** The desktop entry is valid and starts exactly `program`. */
async function checkDesktopEntry(entry, program) {
  const { stdout, stderr } = await run('desktop-file-validate', [entry]);
  assert.doesNotMatch(stdout + stderr, /(error|warning):/, `desktop-file-validate: ${stdout}${stderr}`);
  const field = (name) => fs.readFileSync(entry, 'utf8').match(new RegExp(`^${name}=(.*)$`, 'm'))?.[1];
  assert.equal(field('Exec'), program, 'the entry starts the installed program by its path');
  assert.equal(field('TryExec'), program);
  fs.accessSync(program, fs.constants.X_OK);
}

test(
  'a per-user install updates itself through the prompt and runs again from the same path',
  { timeout: 240_000 },
  async () => {
    const profile = makeProfile('user-install');
    cleanups.push(() => fs.rmSync(profile.root, { recursive: true, force: true }));
    const prefix = path.join(profile.home, '.local');
    await run('cmake', ['--install', build, '--prefix', prefix]);
    const installed = path.join(prefix, 'bin', 'quorvalix-launcher');
    const entry = path.join(prefix, 'share', 'applications', 'quorvalix-launcher.desktop');
    await checkDesktopEntry(entry, installed);
    for (const size of [16, 32, 48, 256]) {
      fs.accessSync(
        path.join(prefix, 'share', 'icons', 'hicolor', `${size}x${size}`, 'apps', 'quorvalix-launcher.png'),
      );
    }

    const s = await open({ binary: installed, profile, name: 'user-install' });
    const first = s.launcherPid();
    await s.waitForElement(
      '.launcher-update-alert',
      `A new launcher version (${config.nextLauncherVersion}) is available.`,
    );
    await s.shot('user-install-notice');
    await s.click('.titlebar-update-btn .hud-btn');

    const { updated } = await waitForHandOver(installed, first);
    cleanups.push(() => updated.forEach((pid) => signal(pid, 'SIGKILL')));
    sessions.delete(s);
    await s.close();
    assert.equal(isAlive(first), false, 'the old launcher has quit');
    assert.equal(updated.length, 1, 'one launcher runs from the installed path');
    assert.deepEqual(commandLineOf(updated[0]), [installed], 'started as a player starts it');
    assert.ok(
      fs.readFileSync(installed).equals(fs.readFileSync(config.nextLauncher)),
      'the installed path holds the newer build',
    );
    assert.deepEqual(fs.readdirSync(profile.temporary), [], 'the download was moved into place');
    // The Linux build takes its own asset of a release that carries both editions.
    assert.deepEqual(launcherDownloads().sort(), [LINUX_ASSET, `${LINUX_ASSET}.sig`]);
    assert.ok(!launcherDownloads().some((name) => name.startsWith(WINDOWS_ASSET)));
    await checkDesktopEntry(entry, installed);
    await sleep(2000);
    assert.ok(isAlive(updated[0]), 'the new launcher keeps running');
  },
);

/** Whether `name` is installed as a Debian package here. */
async function packageInstalled(name) {
  try {
    const { stdout } = await run('dpkg-query', ['-W', '-f=${Status}', name]);
    return stdout.includes('install ok installed');
  } catch {
    return false;
  }
}

test(
  'the installed package refuses the update for an ordinary user, at once and only when asked',
  { timeout: 300_000 },
  async (t) => {
    if (process.getuid() !== 0) return t.skip('installing the package and making a user need root');
    if (await packageInstalled(PACKAGE)) return t.skip(`${PACKAGE} is installed on this machine already; left alone`);

    const requestsBefore = service.requests.length;
    const profile = makeProfile('packaged');
    cleanups.push(() => fs.rmSync(profile.root, { recursive: true, force: true }));
    const out = path.join(profile.root, 'package');
    await run('cpack', ['--config', path.join(build, 'CPackConfig.cmake'), '-G', 'DEB', '-B', out]);
    const [deb] = fs.readdirSync(out).filter((name) => name.endsWith('.deb'));
    await run('dpkg', ['--install', path.join(out, deb)]);
    cleanups.push(() => run('dpkg', ['--purge', PACKAGE]).catch(() => {}));
    const installed = '/usr/bin/quorvalix-launcher';

    // A player's account: an ordinary user owning the profile, with access to the test's display.
    const userName = `qvx-e2e-${process.pid}`;
    await run('useradd', ['--no-create-home', '--home-dir', profile.home, '--shell', '/usr/sbin/nologin', userName]);
    cleanups.push(() => run('userdel', [userName]).catch(() => {}));
    const uid = Number((await run('id', ['-u', userName])).stdout);
    const gid = Number((await run('id', ['-g', userName])).stdout);
    const env = {};
    if (process.env.XAUTHORITY) {
      env.XAUTHORITY = path.join(profile.root, 'Xauthority');
      fs.copyFileSync(process.env.XAUTHORITY, env.XAUTHORITY);
    }
    await run('chown', ['-R', `${uid}:${gid}`, profile.root]);
    fs.chmodSync(profile.root, 0o755);
    const user = { uid, gid };

    const s = await open({ binary: installed, profile, name: 'packaged', env, user });
    const launcher = s.launcherPid();
    assert.ok(launcher, 'the packaged launcher runs');
    assert.equal(fs.statSync(`/proc/${launcher}`).uid, uid, 'as the ordinary user');
    // Automatic updates on, as the settings page stores them; then the page starts afresh (F5).
    await s.script("localStorage.setItem('quorvalix.autoUpdate', 'true');");
    await s.driver.navigate().refresh();
    const refusal =
      `cannot update the launcher at ${installed}: this user may not change its folder /usr/bin; ` +
      "a launcher installed there is updated by the system's package manager (or install it for this user under ~/.local)";
    // The launcher check already tells the page that this install cannot update itself: no automatic
    // attempt at all, the update is announced and the title-bar button stays.
    await s.waitForElement('.titlebar-update-btn', undefined, 30_000);
    await sleep(3000);
    assert.equal(await s.find('.launcher-update-overlay'), null, 'no automatic attempt');
    await s.shot('packaged-not-started');
    // A click fails at once with the reason and what to do.
    await s.click('.titlebar-update-btn .hud-btn');
    await s.waitForElement('.launcher-update-error', refusal, 15_000);
    assert.equal(await s.text('.launcher-update-error'), refusal);
    await s.shot('packaged-refused-by-hand');
    await s.click('.launcher-update-box .hud-btn', 'Cancel');
    await s.waitForGone('.launcher-update-overlay');

    assert.deepEqual(launcherDownloads(requestsBefore), [], 'nothing was downloaded');
    assert.deepEqual(processesOf(installed).filter(isApplyProcess), [], 'no apply process');
    assert.deepEqual(
      processesOf(installed).filter((pid) => pid !== launcher && parentOf(pid) !== launcher),
      [],
      'no second launcher',
    );
    assert.ok(isAlive(launcher), 'the launcher keeps running');
    assert.deepEqual(fs.readdirSync(profile.temporary), [], 'no temporary file');
    await close(s);
  },
);
