// The Windows edition's command line, quorvalix.exe, under wine against the local release service:
// status, an install with its progress and what it leaves (version marker, record), verify after a
// changed byte and the repair, the game options in a file with CR LF line ends, the uninstall, and
// a launcher update whose signature was tampered with, and the Windows demo game's launch, running
// check and stop. Texts and exit statuses are the Linux
// program's (backend/tests/cli/command_line.test.mjs), byte for byte: the same "\n" line ends.
// All tests share one wine prefix, warmed by the caller (tools/test-windows.sh), and each starts
// from a fresh profile in it.
//   QUORVALIX_CLI_EXE=<windows build>/quorvalix.exe
//   QUORVALIX_LAUNCHER_UPDATE_PROBE=<windows build>/launcher_update_probe.exe
//   QUORVALIX_POWERSHELL_STAND_IN=<windows build>/powershell_stand_in.exe
//   QUORVALIX_RELEASE_SERVICE_CONFIG=<linux build>/release-service.json WINEPREFIX=<prefix> \
//     node --test backend/tests/windows/command_line.test.mjs
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';
import { startReleaseService } from '../../../tools/release-service/service.mjs';

const EXE = process.env.QUORVALIX_CLI_EXE;
const PROBE = process.env.QUORVALIX_LAUNCHER_UPDATE_PROBE;
const POWERSHELL = process.env.QUORVALIX_POWERSHELL_STAND_IN;
const CONFIG = process.env.QUORVALIX_RELEASE_SERVICE_CONFIG;
const PREFIX = process.env.WINEPREFIX;
const WINE = process.env.QUORVALIX_WINE ?? '/usr/lib/wine/wine64';
assert.ok(EXE && PROBE && POWERSHELL && CONFIG && PREFIX,
  'QUORVALIX_CLI_EXE, QUORVALIX_LAUNCHER_UPDATE_PROBE, QUORVALIX_POWERSHELL_STAND_IN, QUORVALIX_RELEASE_SERVICE_CONFIG and WINEPREFIX must be set');

// A UTF-8 locale, as a player's desktop has: wine reads the Linux arguments in its character set.
const wineEnvironment = { ...process.env, LANG: 'C.UTF-8', WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=' };
/** The Windows name of a path on the Linux side (wine's drive Z: is the root). */
const windowsPath = (file) => `Z:${file.replaceAll('/', '\\')}`;

let service;
let profile;
// The prefix's user folders: wine sets %APPDATA% and %LOCALAPPDATA% from its registry, whatever the
// Linux environment says, so each test clears the launcher's folders in them instead.
let userFolders;
const game = () => path.join(profile, 'Game');
const configFolder = () => path.join(userFolders.roaming, 'QuorvalixLauncher');

/** The Linux path of a C: path wine printed. */
function linuxPathOf(windows) {
  const match = /^C:\\(.*)$/i.exec(windows.trim());
  assert.ok(match, `not a C: path: ${windows}`);
  return path.join(PREFIX, 'drive_c', ...match[1].split('\\'));
}

before(async () => {
  const asked = spawnSync(WINE, ['cmd', '/c', 'echo %APPDATA%^|%LOCALAPPDATA%^|%TEMP%'],
    { env: wineEnvironment, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: 60_000 });
  assert.equal(asked.status, 0, asked.stderr);
  const [roaming, local, temporary] = asked.stdout.trim().split('|').map(linuxPathOf);
  userFolders = { roaming, local, temporary };
  const config = JSON.parse(fs.readFileSync(CONFIG, 'utf8'));
  service = await startReleaseService(config, { port: 0, log: null, presenceIntervalMs: 60_000 });
});
after(async () => service?.stop());

beforeEach(async (t) => {
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvalix-wine-'));
  for (const folder of [configFolder(), path.join(userFolders.local, 'QuorvalixLauncher')]) {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  // The configured install folder, as a player who chose it in the window.
  fs.mkdirSync(configFolder(), { recursive: true });
  fs.writeFileSync(path.join(configFolder(), 'config.json'), JSON.stringify({ installDir: windowsPath(game()) }));
  await control({ clearFaults: true, throttle: 0, tamperSignature: false, offerLauncherUpdate: false });
  t.after(() => fs.rmSync(profile, { recursive: true, force: true }));
});

async function control(changes) {
  const answer = await fetch(`${service.url}/_service/control`, {
    method: 'POST', body: JSON.stringify(changes), headers: { Connection: 'close' } });
  assert.equal(answer.status, 200);
}

/** Runs a Windows program of ours under wine with pipes (not a console); bounded. */
function runProgram(program, args, environment = {}, output = ['pipe', 'pipe']) {
  return new Promise((resolve, reject) => {
    const child = spawn(WINE, [program, ...args], {
      env: { ...wineEnvironment, QUORVALIX_LOOPBACK_API_BASE: service.url, ...environment },
      stdio: ['ignore', ...output],
    });
    const result = { stdout: '', stderr: '' };
    child.stdout?.setEncoding('utf8').on('data', (chunk) => { result.stdout += chunk; });
    child.stderr?.setEncoding('utf8').on('data', (chunk) => { result.stderr += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 120_000);
    child.on('error', reject);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ ...result, code, signal });
    });
  });
}

const run = (args, environment) => runProgram(EXE, args, environment);
const jsonLines = (text) => text.trim().split('\n').map((line) => JSON.parse(line));
const installed = () => fs.existsSync(path.join(game(), 'version.txt'));
const newestGame = async () => (await (await fetch(`${service.url}/repos/${JSON.parse(fs.readFileSync(CONFIG, 'utf8')).gameRepo}/releases`,
  { headers: { Connection: 'close' } })).json())[0];
const archiveOf = (release) => release.assets.find((asset) => asset.name.endsWith('.zip'));

test('status on a fresh profile: the Windows install folder, nothing installed, the feed online', async () => {
  const newest = await newestGame();
  const plain = await run(['status']);
  assert.equal(plain.code, 0, plain.stderr);
  assert.ok(!plain.stdout.includes('\r'), 'lines end with "\\n" alone, as on Linux');
  const lines = plain.stdout.split('\n');
  assert.ok(lines.includes(`install folder:     ${windowsPath(game())}`), plain.stdout);
  assert.ok(lines.includes('installed game:     not installed'), plain.stdout);
  assert.ok(lines.includes(`newest game:        ${newest.tag_name.replace(/^v/, '')}`), plain.stdout);
  assert.ok(lines.includes('game running:       no'), plain.stdout);
  assert.ok(lines.includes('feed:               online'), plain.stdout);
  const size = archiveOf(newest).size;
  const shown = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
  assert.ok(lines.includes(`download size:      ${shown(size)}, about ${shown(2 * size)} of disk space needed`), plain.stdout);

  const [answer] = jsonLines((await run(['status', '--json'])).stdout);
  assert.equal(answer.ok, true);
  assert.equal(answer.result.installDir, windowsPath(game()));
  assert.equal(answer.result.gameVersion, '');
  assert.equal(answer.result.feedOnline, true);
  assert.equal(answer.result.downloadBytes, size);
});

test('install: the page\'s progress records, the version marker and the record of installed files; update then has nothing to do', async () => {
  const newest = await newestGame();
  const version = newest.tag_name.replace(/^v/, '');
  const { code, stdout, stderr } = await run(['--json', 'install']);
  assert.equal(code, 0, stderr);
  const records = jsonLines(stdout);
  assert.deepEqual(records.pop(), { ok: true, result: { gameVersion: version, installDir: windowsPath(game()) } });
  const size = archiveOf(newest).size;
  assert.deepEqual(records.shift(), { name: 'install:download-plan', data: [{ delta: false, fetchBytes: size, archiveBytes: size }] });
  assert.ok(records.every((r) => r.name === 'install:download-progress' && r.data.length === 1), stdout);
  assert.deepEqual([...new Set(records.map((r) => r.data[0].stage))], ['downloading', 'extracting', 'done']);
  assert.deepEqual(records.at(-1).data[0], { stage: 'done', percent: 100 });

  assert.equal(fs.readFileSync(path.join(game(), 'version.txt'), 'utf8'), version);
  const { files } = JSON.parse(fs.readFileSync(path.join(game(), 'installed-files.json'), 'utf8'));
  assert.ok(files.length > 100, `${files.length} files recorded`);
  for (const file of files.slice(0, 20)) {
    assert.equal(fs.statSync(path.join(game(), file.path)).size, file.size, file.path);
  }
  assert.ok(!fs.existsSync(path.join(game(), '.quorvalix-update')), 'the staging folder is gone');

  const update = await run(['update']);
  assert.equal(update.code, 0, update.stderr);
  assert.match(update.stdout, /up to date/);
});

test('install --dir takes a folder named outside the ANSI code page whole, and keeps it', async () => {
  // Greek letters have no place in the Western code page a C runtime's argv would be read in.
  const folder = path.join(profile, 'Παιχνίδια Zoë');
  const version = (await newestGame()).tag_name.replace(/^v/, '');
  const done = await run(['install', '--dir', windowsPath(folder)]);
  assert.equal(done.code, 0, done.stderr);
  assert.equal(done.stdout.trim().split('\n').at(-1), `installed the game ${version} in ${windowsPath(folder)}`);
  assert.equal(fs.readFileSync(path.join(folder, 'version.txt'), 'utf8'), version);
  assert.equal(JSON.parse(fs.readFileSync(path.join(configFolder(), 'config.json'), 'utf8')).installDir, windowsPath(folder));
  const [status] = jsonLines((await run(['status', '--json'])).stdout);
  assert.equal(status.result.installDir, windowsPath(folder));
  assert.equal(status.result.gameVersion, version);
});

test('verify finds a changed byte and a missing file; repair writes back only those', async () => {
  assert.equal((await run(['install'])).code, 0);
  const { files } = JSON.parse(fs.readFileSync(path.join(game(), 'installed-files.json'), 'utf8'));
  const intact = await run(['verify']);
  assert.equal(intact.code, 0, intact.stderr);
  assert.match(intact.stdout, /^verifying +0%\n/);
  assert.ok(intact.stdout.endsWith(`\nAll ${files.length} files are intact.\n`), intact.stdout);

  const [changed, missing] = files.filter((f) => f.size > 0).map((f) => f.path);
  const changedFile = path.join(game(), changed);
  const original = fs.readFileSync(changedFile);
  const tampered = Buffer.from(original);
  tampered[Math.floor(tampered.length / 2)] ^= 1;
  fs.writeFileSync(changedFile, tampered);
  fs.rmSync(path.join(game(), missing));
  fs.writeFileSync(path.join(game(), 'added by the player.txt'), 'mine');
  const damaged = await run(['--json', 'verify']);
  assert.equal(damaged.code, 1);
  assert.deepEqual(jsonLines(damaged.stdout).pop(),
    { ok: false, result: { checked: files.length, missing: [missing], changed: [changed], hasManifest: true } });
  const plain = await run(['verify']);
  assert.equal(plain.code, 1);
  assert.equal(plain.stderr, `2 files are damaged:\n  missing: ${missing}\n  changed: ${changed}\n`);

  const repaired = await run(['repair']);
  assert.equal(repaired.code, 0, repaired.stderr);
  assert.ok(repaired.stdout.endsWith(`\nAll ${files.length} files are intact.\n`), repaired.stdout);
  assert.ok(fs.readFileSync(changedFile).equals(original));
  assert.ok(fs.existsSync(path.join(game(), missing)));
  assert.equal(fs.readFileSync(path.join(game(), 'added by the player.txt'), 'utf8'), 'mine');
});

test('game options: a file with CR LF line ends reads as any other; set, read back, reset', async () => {
  assert.equal((await run(['install'])).code, 0);
  // As a Windows editor, or the game itself, leaves it.
  fs.writeFileSync(path.join(game(), '.gameopts'), '--scale=2\r\n--lang=de\r\n--music=0\r\n');
  const one = await run(['options', 'lang']);
  assert.equal(one.code, 0, one.stderr);
  assert.equal(one.stdout, 'de\n');

  assert.equal((await run(['options', 'scale=3'])).code, 0);
  assert.equal((await run(['options', 'scale'])).stdout, '3\n');
  const all = jsonLines((await run(['options', '--json'])).stdout)[0].result;
  assert.equal(all.scale, '3');
  assert.equal(all.lang, 'de');
  assert.equal(all.music, '0');
  const written = fs.readFileSync(path.join(game(), '.gameopts'), 'utf8');
  assert.match(written, /^--scale=3$/m);
  assert.ok(!written.includes('\r'), written);

  const reset = await run(['options', '--reset']);
  assert.equal(reset.code, 0, reset.stderr);
  assert.match(reset.stdout, /^scale=2$/m);
  const unknown = await run(['options', 'no_such_option']);
  assert.equal(unknown.code, 1);
  assert.equal(unknown.stderr, 'no game option named no_such_option\n');
});

test('uninstall off a console needs --yes; with it the game\'s files go and the player\'s stay', async () => {
  assert.equal((await run(['install'])).code, 0);
  fs.mkdirSync(path.join(game(), 'Saves'), { recursive: true });
  fs.writeFileSync(path.join(game(), 'Saves', 'slot1.sav'), 'progress');
  fs.writeFileSync(path.join(game(), 'my notes.txt'), 'mine');
  const refused = await run(['uninstall']);
  assert.equal(refused.code, 2);
  assert.equal(refused.stderr, 'uninstall needs confirmation: run it on a terminal, or pass --yes\n');
  assert.ok(installed());

  const done = await run(['uninstall', '--yes']);
  assert.equal(done.code, 0, done.stderr);
  assert.ok(!installed());
  assert.ok(!fs.existsSync(path.join(game(), 'installed-files.json')));
  const left = fs.readdirSync(game(), { recursive: true, withFileTypes: true }).filter((e) => !e.isDirectory());
  assert.deepEqual(left.map((e) => e.name).sort(), ['my notes.txt', 'slot1.sav']);
  assert.equal(done.stdout, 'the game was uninstalled; 2 files it did not install were kept\n');
});

test('usage errors: exit status 2 and the Linux program\'s words', async () => {
  const unknown = await run(['bogus']);
  assert.equal(unknown.code, 2);
  assert.match(unknown.stderr, /^unknown command "bogus"; the commands are: status, install, update, launch, stop, move, uninstall, options, changelog, verify, repair, config, runner\n/);
  const rate = await run(['install', '--limit-rate', 'fast']);
  assert.equal(rate.code, 2);
  assert.match(rate.stderr, /not a rate: "fast"/);
  assert.ok(!fs.existsSync(game()));
});

test('a launcher update whose signature was tampered with is refused, and nothing is started', async () => {
  const downloads = () => fs.readdirSync(userFolders.temporary).filter((name) => name.startsWith('quorvalix-launcher-update-'));
  const earlier = downloads();
  await control({ offerLauncherUpdate: true, tamperSignature: true });
  const refused = await runProgram(PROBE, []);
  assert.equal(refused.code, 1, refused.stdout + refused.stderr);
  assert.equal(refused.stderr, 'update signature verification failed \u2014 refusing to install\n');
  assert.deepEqual(downloads(), earlier, 'the refused download is removed');

  // The same release with its true signature passes the check with the key built in, and the
  // downloaded program is started as the apply process: here the service's stand-in, which is no
  // Windows program, so the start itself fails.
  await control({ tamperSignature: false });
  const signed = await runProgram(PROBE, []);
  assert.equal(signed.code, 1);
  assert.match(signed.stderr, /^start [A-Z]:\\.*\\quorvalix-launcher-update-[^\\]*\.exe: /, signed.stderr);
  assert.deepEqual(downloads(), earlier);
});

/** Linux ids of the processes wine runs for a Windows program at this Linux path. */
function processesOf(program) {
  // Wine puts the Windows path a program was started with in its command line.
  const wanted = windowsPath(program).toLowerCase();
  return fs.readdirSync('/proc').filter((id) => /^\d+$/.test(id)).filter((id) => {
    try {
      return fs.readFileSync(`/proc/${id}/cmdline`, 'utf8').toLowerCase().split('\0').includes(wanted);
    } catch {
      return false;  // ended meanwhile
    }
  });
}

async function waitFor(condition, what) {
  for (let i = 0; !condition(); i++) {
    assert.ok(i < 150, `waited 15 s for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('launch starts the Windows demo game itself; status sees it and stop ends it, with a stand-in PowerShell', async (t) => {
  await control({ gamePlatform: 'windows' });
  t.after(() => control({ gamePlatform: 'linux' }));
  assert.equal((await run(['install'])).code, 0);
  const program = path.join(game(), 'Quorvalix.exe');
  t.after(() => processesOf(program).forEach((id) => process.kill(Number(id), 'SIGKILL')));
  // Wine's powershell.exe prints nothing, so the running check would read "no" whatever runs. The
  // stand-in, first on wine's PATH, answers the launcher's queries from the process list.
  const bin = path.join(profile, 'bin');
  fs.mkdirSync(bin);
  fs.copyFileSync(POWERSHELL, path.join(bin, 'powershell.exe'));
  const withPowerShell = { WINEPATH: windowsPath(bin) };
  const status = async () => jsonLines((await run(['status', '--json'], withPowerShell)).stdout)[0].result.gameRunning;
  assert.equal(await status(), false);

  // The command ends although the game it started runs on, as on Linux. Wine hands its own Unix
  // standard output and error on to the processes a program starts, so the game holds the
  // launch's: files rather than pipes, which would stay open while the game runs.
  const outputs = ['launch.stdout', 'launch.stderr'].map((name) => path.join(profile, name));
  const files = outputs.map((file) => fs.openSync(file, 'w'));
  const launch = await runProgram(EXE, ['launch'], withPowerShell, files)
    .finally(() => files.forEach((file) => fs.closeSync(file)));
  [launch.stdout, launch.stderr] = outputs.map((file) => fs.readFileSync(file, 'utf8'));
  assert.equal(launch.code, 0, launch.stderr);
  assert.equal(launch.stdout, 'the game started\n');
  await waitFor(() => processesOf(program).length === 1, 'the game to run');
  const plain = await run(['status'], withPowerShell);
  assert.equal(plain.code, 0, plain.stderr);
  assert.ok(plain.stdout.split('\n').includes('game running:       yes'), plain.stdout);
  assert.equal(await status(), true);

  const stop = await run(['stop'], withPowerShell);
  assert.equal(stop.code, 0, stop.stderr);
  assert.equal(stop.stdout, 'the game was stopped\n');
  await waitFor(() => processesOf(program).length === 0, 'the game to end');
  assert.equal(await status(), false);
});
