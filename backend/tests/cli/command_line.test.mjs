// The command line program against the local release service, each test on a fresh player profile:
// status, an install with its progress as JSON, an older release installed with --version, an
// install refused for want of disk space, launch and stop of the sample game, the game
// options, the uninstall confirmation, usage errors and their texts, Ctrl-C and a closed pipe during
// an install, what the feed sends (an error page, release notes) shown safely on a terminal,
// exclusive work shared with another launcher process, launches side by side, uninstall keeping
// what is not the game's, the Windows game through Wine, verify and repair, and updates that fetch
// only what changed from a host as unkind as the real one.
//   QUORVALIX_CLI=<build>/quorvalix QUORVALIX_RELEASE_SERVICE_CONFIG=<build>/release-service.json \
//     node --test backend/tests/cli/command_line.test.mjs
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';
import { startReleaseService } from '../../../tools/release-service/service.mjs';
import { processesWithVariable } from '../../../frontend/e2e/support.mjs';

const CLI = process.env.QUORVALIX_CLI;
const CONFIG = process.env.QUORVALIX_RELEASE_SERVICE_CONFIG;
assert.ok(CLI && CONFIG, 'QUORVALIX_CLI and QUORVALIX_RELEASE_SERVICE_CONFIG must name the program and the service configuration');

const INSTALL_BUSY = 'another install, move or uninstall is running';
const LAUNCH_BUSY = 'the game cannot start while an install, move or uninstall is running';
const VERIFY_BUSY = 'the game files cannot be checked while an install, move, uninstall or repair is running';
const IN_USE = 'the game is starting or its files are being checked';

let service;
let profile;
const game = () => path.join(profile, 'Game');

before(async () => {
  const config = JSON.parse(fs.readFileSync(CONFIG, 'utf8'));
  service = await startReleaseService(config, { port: 0, log: null, presenceIntervalMs: 60_000 });
});
after(async () => service.stop());

beforeEach(async (t) => {
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvalix-cli-'));
  fs.mkdirSync(path.join(profile, 'tmp'));
  // The configured install folder, as a player who chose it in the window.
  fs.mkdirSync(path.join(profile, 'config', 'QuorvalixLauncher'), { recursive: true });
  fs.writeFileSync(path.join(profile, 'config', 'QuorvalixLauncher', 'config.json'),
    JSON.stringify({ installDir: game() }));
  await control({ clearFaults: true, throttle: 0, gameNotes: null });
  t.after(async () => {
    await run(['stop']);
    fs.rmSync(profile, { recursive: true, force: true });
  });
});

async function control(changes) {
  const answer = await fetch(`${service.url}/_service/control`, {
    method: 'POST', body: JSON.stringify(changes), headers: { Connection: 'close' } });
  assert.equal(answer.status, 200);
}

function environment() {
  return {
    ...process.env,
    HOME: profile,
    XDG_CONFIG_HOME: path.join(profile, 'config'),
    XDG_CACHE_HOME: path.join(profile, 'cache'),
    XDG_DATA_HOME: path.join(profile, '.local', 'share'),
    TMPDIR: path.join(profile, 'tmp'),
    QUORVALIX_LOOPBACK_API_BASE: service.url,
  };
}

/** Starts the program with its standard input, output and error pipes, not a terminal. */
function start(args) {
  const child = spawn(CLI, args, { env: environment(), stdio: ['pipe', 'pipe', 'pipe'] });
  child.stdin.end();
  const result = { stdout: '', stderr: '' };
  child.stdout?.on('data', (chunk) => { result.stdout += chunk; child.emit('output'); });
  child.stderr?.on('data', (chunk) => { result.stderr += chunk; });
  result.exited = new Promise((resolve) => child.on('close', (code, signal) => {
    result.code = code;
    result.signal = signal;
    resolve(result);
  }));
  result.child = child;
  /** Resolves once the output holds `text`. */
  result.waitFor = (text) => new Promise((resolve, reject) => {
    const look = () => {
      if (result.stdout.includes(text)) resolve();
      else if (result.code !== undefined) reject(new Error(`exited without "${text}": ${result.stdout} ${result.stderr}`));
    };
    child.on('output', look);
    child.on('close', look);
    look();
  });
  return result;
}

const run = (args) => start(args).exited;
const jsonLines = (text) => text.trim().split('\n').map((line) => JSON.parse(line));
const installed = () => fs.existsSync(path.join(game(), 'version.txt'));
const temporaryFiles = () => fs.readdirSync(path.join(profile, 'tmp'));
const newestArchiveSize = async () => (await (await fetch(`${service.url}/repos/${JSON.parse(fs.readFileSync(CONFIG, 'utf8')).gameRepo}/releases`,
  { headers: { Connection: 'close' } })).json())[0].assets.find((asset) => asset.name.endsWith('.zip')).size;
const newestGame = async () => (await (await fetch(`${service.url}/repos/${JSON.parse(fs.readFileSync(CONFIG, 'utf8')).gameRepo}/releases`,
  { headers: { Connection: 'close' } })).json())[0].tag_name.replace(/^v/, '');

test('status on a fresh profile: nothing installed, the feed online, plain and as JSON', async () => {
  const plain = await run(['status']);
  assert.equal(plain.code, 0, plain.stderr);
  assert.match(plain.stdout, new RegExp(`install folder: +${game()}\n`));
  assert.match(plain.stdout, /installed game: +not installed\n/);
  assert.match(plain.stdout, new RegExp(`newest game: +${await newestGame()}\n`));
  assert.match(plain.stdout, /game running: +no\n/);
  assert.match(plain.stdout, /feed: +online/);

  const json = await run(['status', '--json']);
  const [answer] = jsonLines(json.stdout);
  assert.equal(answer.ok, true);
  assert.equal(answer.result.gameVersion, '');
  assert.equal(answer.result.feedOnline, true);
  assert.equal(answer.result.gameUpdateAvailable, true);
  assert.equal(answer.result.latestGameVersion, await newestGame());
  // The size up front: the archive's, from the feed, and about twice it for the space.
  const size = await newestArchiveSize();
  assert.equal(answer.result.downloadBytes, size);
  assert.equal(answer.result.neededBytes, 2 * size);
  const shown = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
  assert.match(plain.stdout, new RegExp(`\ndownload size: +${shown(size)}, about ${shown(2 * size)} of disk space needed\n`));
});

test('install reports its progress as the page\'s events, then the result', async () => {
  const { code, stdout, stderr } = await run(['--json', 'install']);
  assert.equal(code, 0, stderr);
  const records = jsonLines(stdout);
  const answer = records.pop();
  assert.deepEqual(answer, { ok: true, result: { gameVersion: await newestGame(), installDir: game() } });
  // First what will be fetched: nothing installed, so the whole archive.
  const plan = records.shift();
  assert.deepEqual(plan, { name: 'install:download-plan',
    data: [{ delta: false, fetchBytes: await newestArchiveSize(), archiveBytes: await newestArchiveSize() }] });
  assert.ok(records.every((r) => r.name === 'install:download-progress' && r.data.length === 1), stdout);
  const stages = [...new Set(records.map((r) => r.data[0].stage))];
  assert.deepEqual(stages, ['downloading', 'extracting', 'done']);
  const percents = records.map((r) => r.data[0].percent);
  assert.deepEqual(records.at(-1).data[0], { stage: 'done', percent: 100 });
  assert.ok(percents.every((p) => Number.isInteger(p) && p >= 0 && p <= 100), stdout);
  assert.ok(installed());
  assert.deepEqual(temporaryFiles(), []);

  // Nothing newer now: update leaves the installation alone.
  const update = await run(['update']);
  assert.equal(update.code, 0, update.stderr);
  assert.match(update.stdout, /up to date/);
});

test('install --version installs an older release, named with or without its "v"; update brings the newest again', async () => {
  const newest = await newestGame();
  const older = (await (await fetch(`${service.url}/repos/${JSON.parse(fs.readFileSync(CONFIG, 'utf8')).gameRepo}/releases`,
    { headers: { Connection: 'close' } })).json())[1].tag_name.replace(/^v/, '');
  fs.mkdirSync(path.join(game(), 'Saves'), { recursive: true });
  fs.writeFileSync(path.join(game(), 'Saves', 'slot1.sav'), 'hero at level 12');

  const plain = await run(['install', '--version', older]);
  assert.equal(plain.code, 0, plain.stderr);
  assert.equal(plain.stdout.trim().split('\n').at(-1), `installed the game ${older} in ${game()}`);
  assert.equal(fs.readFileSync(path.join(game(), 'version.txt'), 'utf8'), older);
  assert.equal(fs.readFileSync(path.join(game(), 'Saves', 'slot1.sav'), 'utf8'), 'hero at level 12');
  const [status] = jsonLines((await run(['status', '--json'])).stdout);
  assert.equal(status.result.gameUpdateAvailable, true);

  const json = await run(['--json', 'install', '--version', `v${older}`]);
  assert.equal(json.code, 0, json.stderr);
  assert.deepEqual(jsonLines(json.stdout).at(-1), { ok: true, result: { gameVersion: older, installDir: game() } });

  // A tag the feed does not have: exit status 1 and the back end's text, nothing changed.
  const missing = await run(['install', '--version', 'v0.0.42']);
  assert.equal(missing.code, 1);
  assert.equal(missing.stderr, 'no game release v0.0.42\n');
  assert.equal(fs.readFileSync(path.join(game(), 'version.txt'), 'utf8'), older);
  assert.deepEqual(temporaryFiles(), []);
  // No tag after --version is a usage error; the program's own --version still answers.
  assert.equal((await run(['install', '--version'])).code, 2);
  assert.match((await run(['--version'])).stdout, /^quorvalix \d/);

  const update = await run(['update']);
  assert.equal(update.code, 0, update.stderr);
  assert.equal(fs.readFileSync(path.join(game(), 'version.txt'), 'utf8'), newest);
});

test('install short of disk space is refused at once: exit status 1, the sizes and the folder, nothing written', async (t) => {
  if (process.getuid?.() !== 0) {
    t.skip('needs root to mount a small file system (CI runs as root)');
    return;
  }
  const small = path.join(profile, 'small');
  fs.mkdirSync(small);
  assert.equal(spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=2m', 'tmpfs', small]).status, 0);
  try {
    const folder = path.join(small, 'Game');
    fs.writeFileSync(path.join(profile, 'config', 'QuorvalixLauncher', 'config.json'), JSON.stringify({ installDir: folder }));

    const refused = await run(['install']);
    assert.equal(refused.code, 1);
    assert.match(refused.stderr, new RegExp(`^not enough disk space: \\d+\\.\\d MB needed, \\d+\\.\\d [kM]B free on ${folder}\n$`));
    assert.equal(refused.stdout, '');
    assert.deepEqual(fs.existsSync(folder) ? fs.readdirSync(folder) : [], []);
    assert.deepEqual(temporaryFiles(), []);
  } finally {
    // Before the profile goes with the rest of the test's folder.
    spawnSync('umount', [small]);
  }
});

test('launch starts the sample game and stop ends it', async () => {
  assert.equal((await run(['install'])).code, 0);
  // Ends with the command, although the game it started runs on: the game holds none of its pipes.
  const launch = await run(['launch']);
  assert.equal(launch.code, 0, launch.stderr);
  const running = await run(['status', '--json']);
  assert.equal(jsonLines(running.stdout)[0].result.gameRunning, true);
  const stop = await run(['stop']);
  assert.equal(stop.code, 0, stop.stderr);
  const stopped = await run(['status', '--json']);
  assert.equal(jsonLines(stopped.stdout)[0].result.gameRunning, false);
});

test('game options: set, read back one and all, reset; a bad one is refused', async () => {
  assert.equal((await run(['install'])).code, 0);
  assert.equal((await run(['options', 'scale=3'])).code, 0);
  assert.equal((await run(['options', 'scale'])).stdout, '3\n');
  const all = jsonLines((await run(['options', '--json'])).stdout)[0].result;
  assert.equal(all.scale, '3');
  assert.equal(all.lang, 'fr');
  assert.match(fs.readFileSync(path.join(game(), '.gameopts'), 'utf8'), /^--scale=3$/m);
  const reset = await run(['options', '--reset']);
  assert.equal(reset.code, 0);
  assert.match(reset.stdout, /^scale=2$/m);

  const unknown = await run(['options', 'no_such_option']);
  assert.equal(unknown.code, 1);
  assert.equal(unknown.stderr, 'no game option named no_such_option\n');
  const bad = await run(['options', 'sca\nle=3']);
  assert.equal(bad.code, 1);
  assert.equal(bad.stderr, 'option holds a line break\n');
  // An empty key is one the options file can hold.
  assert.equal((await run(['options', '=3'])).code, 0);
  assert.match(fs.readFileSync(path.join(game(), '.gameopts'), 'utf8'), /^--=3$/m);
});

/** Every file below `folder`, relative, sorted. */
const filesBelow = (folder) => fs.readdirSync(folder, { recursive: true, withFileTypes: true })
  .filter((entry) => !entry.isDirectory())
  .map((entry) => path.relative(folder, path.join(entry.parentPath ?? entry.path, entry.name))).sort();

test('uninstall off a terminal needs --yes; with it only the game\'s files go, and what stays is counted', async () => {
  assert.equal((await run(['install'])).code, 0);
  const { files } = JSON.parse(fs.readFileSync(path.join(game(), 'installed-files.json'), 'utf8'));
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
  const left = filesBelow(game());
  assert.ok(left.includes(path.join('Saves', 'slot1.sav')) && left.includes('my notes.txt'), left.join());
  // Of the recorded files only those under Saves stay.
  const recordedLeft = files.map((f) => f.path).filter((p) => left.includes(path.normalize(p)));
  assert.ok(recordedLeft.every((p) => p.startsWith('Saves/')), recordedLeft.join());
  assert.equal(done.stdout, `the game was uninstalled; ${left.length} files it did not install were kept\n`);

  // Nothing installed any more: nothing is removed, and it says so.
  const again = await run(['uninstall', '--yes', '--json']);
  assert.deepEqual(jsonLines(again.stdout).pop(), { ok: true, result: { wasInstalled: false, keptFiles: 0 } });
  assert.deepEqual(filesBelow(game()), left);
});

test('uninstall of a folder that holds no installation removes nothing', async () => {
  // A configuration edited by hand to name a folder of documents.
  const documents = path.join(profile, 'Documents');
  fs.mkdirSync(path.join(documents, 'Data'), { recursive: true });
  fs.writeFileSync(path.join(documents, 'tax return.pdf'), 'mine');
  fs.writeFileSync(path.join(documents, 'Data', 'thesis.odt'), 'mine too');
  fs.writeFileSync(path.join(profile, 'config', 'QuorvalixLauncher', 'config.json'),
    JSON.stringify({ installDir: documents }));
  const done = await run(['uninstall', '--yes']);
  assert.equal(done.code, 0, done.stderr);
  assert.equal(done.stdout, `nothing was installed in ${documents}, nothing was removed\n`);
  assert.deepEqual(filesBelow(documents), [path.join('Data', 'thesis.odt'), 'tax return.pdf']);
});

test('usage errors exit with 2 and change nothing; --help exits with 0', async () => {
  for (const args of [[], ['bogus'], ['move'], ['changelog', '-n', '0'], ['install', '--dir'],
    ['options', 'scale', '--reset'], ['status', '--no-such-flag']]) {
    const { code, stdout, stderr } = await run(args);
    assert.equal(code, 2, `${args.join(' ')}: ${stdout} ${stderr}`);
    assert.notEqual(stderr, '', args.join(' '));
  }
  assert.ok(!fs.existsSync(game()) || !installed());
  for (const args of [['--help'], ['install', '--help'], ['changelog', '--help']]) {
    const { code, stdout } = await run(args);
    assert.equal(code, 0);
    assert.match(stdout, /Usage:/);
  }
});

test('usage errors say in words what is wrong', async () => {
  const commands = 'status, install, update, launch, stop, move, uninstall, options, changelog, verify, repair, config, runner';
  const count = '-n must be a whole number of at least 1';
  for (const [args, text] of [
    [['frobnicate'], `unknown command "frobnicate"; the commands are: ${commands}`],
    [['--json', 'frobnicate', 'install'], `unknown command "frobnicate"; the commands are: ${commands}`],
    [['--json'], `a command is needed; the commands are: ${commands}`],
    [['changelog', '-n', '0'], count],
    [['changelog', '-n', '-1'], count],
    [['changelog', '-n', '2.5'], count],
    [['changelog', '-n', 'all'], count],
  ]) {
    const { code, stdout, stderr } = await run(args);
    assert.equal(code, 2, args.join(' '));
    assert.equal(stdout, '', args.join(' '));
    assert.equal(stderr, `${text}\nRun with --help for more information.\n`, args.join(' '));
  }
  // More than there are is every release, however many digits.
  const all = await run(['changelog', '--json', '-n', '99999999999999999999']);
  assert.equal(all.code, 0, all.stderr);
  assert.equal(jsonLines(all.stdout)[0].result.length, 3);
});

test('config limit-rate shows and stores the download speed limit; a bad RATE is a usage error', async () => {
  const settings = path.join(profile, 'config', 'QuorvalixLauncher', 'launcher-settings.json');
  const shown = async (args, text) => {
    const { code, stdout, stderr } = await run(['config', 'limit-rate', ...args]);
    assert.equal(code, 0, stderr);
    assert.equal(stdout, `download speed limit: ${text}\n`, args.join(' '));
  };
  await shown([], 'off');
  await shown(['1.5M'], '1.5 MB/s');
  assert.deepEqual(JSON.parse(fs.readFileSync(settings, 'utf8')), { downloadSpeedLimit: 1_500_000 });
  await shown([], '1.5 MB/s');
  assert.deepEqual(jsonLines((await run(['config', 'limit-rate', '--json'])).stdout),
    [{ ok: true, result: { downloadSpeedLimit: 1_500_000 } }]);
  await shown(['500K'], '500.0 kB/s');

  const notARate = (rate) => `not a rate: "${rate}"; give bytes per second, with K for thousands (500K), M for millions ` +
    "(1.5M, MB/s as the launcher's window shows it) or G, or off for no limit";
  const outOfRange = (rate) => `"${rate}" is out of range: a download speed limit is off (0) or from 10K to 10G (0.01 MB/s to 10000 MB/s)`;
  for (const [args, text] of [
    [['config', 'limit-rate', '5X'], notARate('5X')],
    [['config', 'limit-rate', '9K'], outOfRange('9K')],
    [['install', '--limit-rate', '5MB'], notARate('5MB')],
    [['update', '--limit-rate', '11G'], outOfRange('11G')],
    [['repair', '--limit-rate', 'fast'], notARate('fast')],
  ]) {
    const { code, stdout, stderr } = await run(args);
    assert.equal(code, 2, `${args.join(' ')}: ${stdout} ${stderr}`);
    assert.ok(stderr.includes(text), `${args.join(' ')}: ${stderr}`);
  }
  assert.equal((await run(['config'])).code, 2);
  assert.ok(!installed());
  await shown([], '500.0 kB/s');  // a refused rate changed nothing
  await shown(['off'], 'off');
  assert.deepEqual(JSON.parse(fs.readFileSync(settings, 'utf8')), {});
});

/** The archive's download rate of an install run with `args`, from its JSON progress as it arrives. */
async function measuredInstallRate(args) {
  const size = await newestArchiveSize();
  const install = start(['--json', 'install', ...args]);
  const seen = [];
  install.child.stdout.on('data', (chunk) => {
    for (const line of chunk.toString().split('\n').filter(Boolean)) seen.push({ at: performance.now(), line });
  });
  const { code, stderr } = await install.exited;
  assert.equal(code, 0, stderr);
  const records = seen.map(({ at, line }) => ({ at, record: JSON.parse(line) }));
  const first = records.find(({ record }) => record.data?.[0]?.stage === 'downloading');
  const unpacking = records.find(({ record }) => record.data?.[0]?.stage === 'extracting');
  // From the first block reported to the last one: the bytes of the first block are not timed.
  const bytes = size * (100 - first.record.data[0].percent) / 100;
  return bytes / ((unpacking.at - first.at) / 1000);
}

test('the stored limit and --limit-rate pace the game download to within a tenth', async () => {
  const size = await newestArchiveSize();
  // About two seconds each, as the window's Settings and the command line set it.
  const stored = Math.round(size / 2);
  assert.equal((await run(['config', 'limit-rate', String(stored)])).code, 0);
  const rate = await measuredInstallRate([]);
  assert.ok(Math.abs(rate - stored) <= stored * 0.1, `${rate} B/s for a limit of ${stored}`);

  // This run's own limit wins over the stored one, and leaves it stored. A fresh install again: the
  // installed version's files would all be kept, with nothing to fetch.
  fs.rmSync(game(), { recursive: true, force: true });
  const own = Math.round(size / 1.5 / 1000);
  const faster = await measuredInstallRate(['--limit-rate', `${own}K`]);
  assert.ok(Math.abs(faster - own * 1000) <= own * 100, `${faster} B/s for a limit of ${own}K`);
  assert.equal((await run(['config', 'limit-rate'])).stdout, `download speed limit: ${(stored / 1e6).toFixed(1)} MB/s\n`);
});

test('changelog shows title, tag, date and the notes as plain text', async () => {
  const { code, stdout, stderr } = await run(['changelog', '-n', '1']);
  assert.equal(code, 0, stderr);
  const newest = await newestGame();
  assert.match(stdout, new RegExp(`^.+\nv${newest.replace(/\./g, '\\.')}, \\d{4}-\\d\\d-\\d\\d\n\n`));
  assert.doesNotMatch(stdout, /^#/m);
  assert.doesNotMatch(stdout, /\]\(/);
  assert.doesNotMatch(stdout, /\|---/);
  assert.equal((stdout.match(/^v\d+\.\d+\.\d+, /gm) ?? []).length, 1);
});

test('Ctrl-C during an install stops it and leaves nothing behind', async () => {
  await control({ throttle: 200_000 });
  const install = start(['--json', 'install']);
  await install.waitFor('"downloading"');
  install.child.kill('SIGINT');
  const { code, stderr } = await install.exited;
  assert.equal(code, 1);
  assert.match(stderr, /^the (transfer was stopped|launcher is closing)\n$/);
  assert.deepEqual(temporaryFiles(), []);
  assert.ok(!installed());
});

test('a pipe closed by its reader stops an install as Ctrl-C does', async () => {
  // As `quorvalix install --json | head -1` in a script.
  await control({ throttle: 200_000 });
  const install = start(['install', '--json']);
  await install.waitFor('\n');
  install.child.stdout.destroy();
  const { code, signal, stderr } = await install.exited;
  assert.equal(signal, null);
  assert.equal(code, 1);
  assert.equal(stderr, 'could not write to standard output; the work was stopped\n');
  assert.deepEqual(temporaryFiles(), []);
  assert.ok(!installed());
  assert.equal(jsonLines((await run(['status', '--json'])).stdout)[0].result.gameVersion, '');
});

test('what the feed sends cannot steer the terminal: controls escaped, an error page cut', async () => {
  // A proxy's error page: escapes that clear the screen and set the title, 200 kB of it.
  const page = `<html>\x1b[2J\x1b]0;owned\x07<p>caf\u00e9\u009b</p>${'<p>try again</p>\r\n'.repeat(12_000)}</html>`;
  const error = `github api returned 500: ${page}`;
  await control({ releasesError: { status: 500, body: page } });
  const refused = await run(['changelog']);
  assert.equal(refused.code, 1);
  const cut = Buffer.byteLength(error) - 2000;
  assert.equal(refused.stderr, 'github api returned 500: <html>\\x1b[2J\\x1b]0;owned\\x07<p>caf\u00e9\\u009b</p>' +
    `${'<p>try again</p>\\x0d\n'.repeat(107)}<p>try again</p\u2026 (${cut.toLocaleString('en-US')} more bytes not shown)\n`);
  const status = await run(['status']);
  assert.equal(status.code, 0, status.stderr);
  assert.match(status.stdout, /\nfeed: +offline \(github api returned 500: <html>\\x1b\[2J.*\u2026 \([\d,]+ more bytes not shown\)\)\n$/s);
  // As JSON the text is whole and exact; only standard error is cut.
  const json = await run(['changelog', '--json']);
  assert.equal(json.code, 1);
  assert.deepEqual(JSON.parse(json.stdout), { ok: false, error });
  assert.equal(json.stderr, refused.stderr);

  // Release notes with a bell, colours, a lone CR and a C1 control; their CRLF ends are plain LF.
  const notes = 'Bell\x07 and \x1b[31mred\x1b[0m\r\nthen\rforged \u009b2J caf\u00e9';
  await control({ clearFaults: true, gameNotes: notes });
  const shown = await run(['changelog', '-n', '1']);
  assert.equal(shown.code, 0, shown.stderr);
  assert.ok(shown.stdout.endsWith('\n\nBell\\x07 and \\x1b[31mred\\x1b[0m\nthen\\x0dforged \\u009b2J caf\u00e9\n'), shown.stdout);
  assert.equal(jsonLines((await run(['changelog', '--json', '-n', '1'])).stdout)[0].result[0].body, notes);
});

test('exclusive work is shared with another launcher process, and a killed holder lets go', async () => {
  await control({ throttle: 200_000 });
  const first = start(['--json', 'install']);
  await first.waitFor('"downloading"');

  const second = await run(['install']);
  assert.equal(second.code, 1);
  assert.equal(second.stderr, `${INSTALL_BUSY}\n`);
  const uninstall = await run(['uninstall', '--yes']);
  assert.equal(uninstall.stderr, `${INSTALL_BUSY}\n`);
  const launch = await run(['launch']);
  assert.equal(launch.code, 1);
  assert.equal(launch.stderr, `${LAUNCH_BUSY}\n`);
  assert.equal((await run(['verify'])).stderr, `${VERIFY_BUSY}\n`);
  assert.equal((await run(['repair'])).stderr, `${INSTALL_BUSY}\n`);
  // Read-only work never waits for the lock.
  assert.equal((await run(['status'])).code, 0);

  first.child.kill('SIGKILL');
  await first.exited;
  await control({ throttle: 0 });
  const after = await run(['install']);
  assert.equal(after.code, 0, after.stderr);
  assert.ok(installed());
});

test('launches and checks share the folder with another launcher process; changes wait for them', async () => {
  assert.equal((await run(['install'])).code, 0);
  // Another launcher starting the game or checking its files holds the lock shared: flock(1) takes
  // the same kind of lock on the same file.
  const lockFile = path.join(profile, 'config', 'QuorvalixLauncher', 'install-folder.lock');
  // --close: flock itself holds the lock, not the sleep it starts, and both go with their group.
  const holder = spawn('flock', ['--shared', '--close', lockFile, 'sleep', '30'], { stdio: 'ignore', detached: true });
  const holderGone = new Promise((resolve) => holder.on('close', resolve));
  try {
    // Held once an exclusive try fails.
    while (spawnSync('flock', ['--exclusive', '--nonblock', lockFile, 'true']).status === 0) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const launches = await Promise.all([run(['launch']), run(['launch'])]);
    for (const launch of launches) assert.equal(launch.code, 0, launch.stderr);
    assert.equal((await run(['verify'])).code, 0);
    for (const change of [['install'], ['uninstall', '--yes'], ['repair']]) {
      const refused = await run(change);
      assert.equal(refused.code, 1);
      assert.equal(refused.stderr, `${IN_USE}\n`);
    }
    assert.ok(installed());
  } finally {
    process.kill(-holder.pid, 'SIGKILL');
    await holderGone;
  }
  assert.equal((await run(['stop'])).code, 0);
  assert.equal((await run(['uninstall', '--yes'])).code, 0);
});

test('the Windows game starts through Wine in a prefix of the launcher\'s own, and the stop leaves nothing of it', async (t) => {
  await control({ gamePlatform: 'windows' });
  t.after(() => control({ gamePlatform: 'linux' }));
  assert.equal((await run(['install'])).code, 0);
  const first = await run(['launch']);
  assert.equal(first.code, 0, first.stderr);
  assert.equal(first.stdout, 'preparing Wine for the first launch, this can take a minute\nthe game started\n');
  const prefix = path.join(profile, '.local', 'share', 'QuorvalixLauncher', 'wine-prefix');
  assert.ok(fs.existsSync(path.join(prefix, 'drive_c')));
  const release = await newestGame();
  // The game's own window, titled with its release; a shot once it has settled.
  const title = `Quorvalix ${release}`;
  for (let i = 0; spawnSync('xdotool', ['search', '--name', `^${title}$`]).status !== 0; i++) {
    assert.ok(i < 300, `no window "${title}"`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await new Promise((resolve) => setTimeout(resolve, 1500));
  if (process.env.QUORVALIX_ARTIFACTS) {
    fs.mkdirSync(process.env.QUORVALIX_ARTIFACTS, { recursive: true });
    spawnSync('import', ['-window', 'root', path.join(process.env.QUORVALIX_ARTIFACTS, 'windows-game-under-wine.png')]);
  }
  assert.equal(jsonLines((await run(['status', '--json'])).stdout)[0].result.gameRunning, true);
  // A later launch finds the prefix ready.
  assert.equal((await run(['launch'])).stdout, 'the game started\n');

  assert.equal((await run(['stop'])).code, 0);
  assert.equal(jsonLines((await run(['status', '--json'])).stdout)[0].result.gameRunning, false);
  assert.deepEqual(processesWithVariable(`WINEPREFIX=${prefix}`), []);

  // Without Wine on the search path, the launch says what to do.
  const path0 = process.env.PATH;
  process.env.PATH = '/nonexistent';
  try {
    const noWine = await run(['launch']);
    assert.equal(noWine.code, 1);
    assert.equal(noWine.stderr, 'the game is a Windows program and no Wine was found to start it: install Wine (on Debian or Ubuntu: sudo apt install wine), or choose a compatibility layer in Settings\n');
  } finally {
    process.env.PATH = path0;
  }
});

test('verify reports intact and damaged files; repair writes back only the damaged ones', async () => {
  assert.equal((await run(['install'])).code, 0);
  const { files } = JSON.parse(fs.readFileSync(path.join(game(), 'installed-files.json'), 'utf8'));
  const intact = await run(['verify']);
  assert.equal(intact.code, 0, intact.stderr);
  // Off a terminal, plain progress lines come first.
  assert.match(intact.stdout, /^verifying +0%\n/);
  assert.ok(intact.stdout.endsWith(`\nAll ${files.length} files are intact.\n`), intact.stdout);

  const [changed, missing] = files.filter((f) => f.size > 0).map((f) => f.path);
  const changedFile = path.join(game(), changed);
  const original = fs.readFileSync(changedFile);
  const tampered = Buffer.from(original);
  tampered[0] ^= 1;
  fs.writeFileSync(changedFile, tampered);
  fs.rmSync(path.join(game(), missing));
  fs.writeFileSync(path.join(game(), 'added by the player.txt'), 'mine');
  const damaged = await run(['--json', 'verify']);
  assert.equal(damaged.code, 1);
  const answer = jsonLines(damaged.stdout).pop();
  assert.deepEqual(answer, { ok: false, result: { checked: files.length, missing: [missing], changed: [changed], hasManifest: true } });
  const plain = await run(['verify']);
  assert.equal(plain.stderr, `2 files are damaged:\n  missing: ${missing}\n  changed: ${changed}\n`);

  const repaired = await run(['repair']);
  assert.equal(repaired.code, 0, repaired.stderr);
  assert.ok(repaired.stdout.endsWith(`\nAll ${files.length} files are intact.\n`), repaired.stdout);
  assert.ok(fs.readFileSync(changedFile).equals(original));
  assert.equal(fs.readFileSync(path.join(game(), 'added by the player.txt'), 'utf8'), 'mine');
});

// ---- Updates that fetch only what changed ----------------------------------------------------

const gameReleases = async () => (await (await fetch(`${service.url}/repos/${JSON.parse(fs.readFileSync(CONFIG, 'utf8')).gameRepo}/releases`,
  { headers: { Connection: 'close' } })).json());

/** Each entry of the zip in `bytes`: name → { crc, size, packed, extent } (extent: its local header to the next entry). */
function zipEntries(bytes) {
  let end = bytes.length - 22;
  while (bytes.readUInt32LE(end) !== 0x06054b50) end--;
  const count = bytes.readUInt16LE(end + 10);
  const directorySize = bytes.readUInt32LE(end + 12);
  const directoryAt = bytes.readUInt32LE(end + 16);
  const entries = [];
  for (let at = directoryAt, i = 0; i < count; i++) {
    const nameLength = bytes.readUInt16LE(at + 28);
    entries.push({ name: bytes.toString('utf8', at + 46, at + 46 + nameLength), crc: bytes.readUInt32LE(at + 16),
      packed: bytes.readUInt32LE(at + 20), size: bytes.readUInt32LE(at + 24), offset: bytes.readUInt32LE(at + 42) });
    at += 46 + nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
  }
  const offsets = entries.map((e) => e.offset).sort((a, b) => a - b);
  const map = new Map(entries.map((e) => [e.name, { ...e, extent: (offsets.find((o) => o > e.offset) ?? directoryAt) - e.offset }]));
  return { entries: map, directorySize };
}

async function stateOfService() {
  const answer = await fetch(`${service.url}/_service/control`, { method: 'POST', body: '{}', headers: { Connection: 'close' } });
  return answer.json();
}

test('an update fetches only the entries that changed, and the player\'s files stay', async () => {
  const [newest, older] = await gameReleases();
  const asset = (release) => release.assets.find((a) => a.name.endsWith('.zip'));
  const [newBytes, oldBytes] = await Promise.all([newest, older].map(async (release) =>
    Buffer.from(await (await fetch(asset(release).browser_download_url, { headers: { Connection: 'close' } })).arrayBuffer())));
  assert.equal((await run(['install', '--version', older.tag_name])).code, 0);
  fs.mkdirSync(path.join(game(), 'Saves'), { recursive: true });
  fs.writeFileSync(path.join(game(), 'Saves', 'slot1.sav'), 'hero at level 12');
  await control({ resetCounts: true });

  const update = await run(['update']);
  assert.equal(update.code, 0, update.stderr);
  assert.match(update.stdout, /^delta: [\d.]+ \S*B of [\d.]+ \S*B$/m);
  const before = zipEntries(oldBytes).entries;
  const { entries, directorySize } = zipEntries(newBytes);
  const changed = [...entries.values()].filter((e) => !e.name.endsWith('/') &&
    !(before.has(e.name) && before.get(e.name).crc === e.crc && before.get(e.name).size === e.size));
  assert.ok(changed.length > 0 && changed.length < 20, `${changed.length} entries changed`);
  const packed = changed.reduce((sum, e) => sum + e.packed, 0);
  const state = await stateOfService();
  const sent = state.bytesSent[`game/${newest.tag_name.replace(/^v/, '')}/${asset(newest).name}`].bytes;
  assert.ok(sent <= 1.05 * packed + directorySize + 64 * 1024,
    `${sent} bytes sent for ${changed.length} changed entries of ${packed} bytes and a directory of ${directorySize}`);
  assert.equal(state.objectRequestsWithAuthorization, 0);

  const verify = await run(['verify']);
  assert.equal(verify.code, 0, verify.stdout + verify.stderr);
  assert.equal(fs.readFileSync(path.join(game(), 'version.txt'), 'utf8'), newest.tag_name.replace(/^v/, ''));
  assert.equal(fs.readFileSync(path.join(game(), 'Saves', 'slot1.sav'), 'utf8'), 'hero at level 12');
  assert.ok(!fs.existsSync(path.join(game(), '.quorvalix-update')));
});

test('a host the delta cannot trust, or whose signed addresses expire, still ends in a correct install', async () => {
  const [newest, older] = await gameReleases();
  const cases = [
    { name: 'ranges ignored', switches: { ignoreRange: true }, delta: false },
    { name: 'gzip whatever the client asks', switches: { gzipAssets: 'always' }, delta: false },
    { name: 'the archive replaced mid-update', switches: { throttle: 200_000 }, replace: true, delta: false },
    { name: 'signed addresses expiring mid-update', switches: { throttle: 200_000, signedUrlSeconds: 1 }, delta: true },
  ];
  for (const c of cases) {
    fs.rmSync(game(), { recursive: true, force: true });
    await control({ clearFaults: true, throttle: 0, ignoreRange: false, gzipAssets: false, signedUrlSeconds: 300 });
    assert.equal((await run(['install', '--version', older.tag_name])).code, 0, c.name);
    await control({ ...c.switches, resetCounts: true });
    const update = start(['--json', 'update']);
    if (c.replace) {
      // Once the update has read the archive's end, the host publishes it again.
      for (;;) {
        const counts = Object.values((await stateOfService()).bytesSent);
        if (counts.some((count) => count.ranges.length > 0) || update.code !== undefined) break;
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      await control({ replaceAsset: 'game' });
    }
    const { code, stdout, stderr } = await update.exited;
    assert.equal(code, 0, `${c.name}: ${stdout} ${stderr}`);
    // The last plan is what was done: a delta that meets the change starts over with the whole.
    const plans = jsonLines(stdout).filter((record) => record.name === 'install:download-plan');
    assert.equal(plans.at(-1).data[0].delta, c.delta, `${c.name}: ${JSON.stringify(plans)}`);
    await control({ clearFaults: true, throttle: 0, ignoreRange: false, gzipAssets: false, signedUrlSeconds: 300 });
    const verify = await run(['verify']);
    assert.equal(verify.code, 0, `${c.name}: ${verify.stdout} ${verify.stderr}`);
    assert.equal(fs.readFileSync(path.join(game(), 'version.txt'), 'utf8'), newest.tag_name.replace(/^v/, ''), c.name);
  }
});
