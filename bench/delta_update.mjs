// An update of a 300 MB game (about 5,000 entries, 5 % of them changed) by delta against the same
// update by whole archive, at loopback speed and at 100 Mbit/s; and a repair of one file of about
// 1 MB against fetching 1 MB. Bytes come from the release service's own count, times from the
// command line's wall clock. Prints medians and ratios; never fails on a figure.
//   node bench/delta_update.mjs <build>/quorvalix <build>/release-service.json [runs]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { startReleaseService } from '../tools/release-service/service.mjs';

const [cli, configFile, runsText] = process.argv.slice(2);
const runs = Number(runsText ?? 3);
const config = JSON.parse(fs.readFileSync(configFile, 'utf8'));
const say = (line) => console.error(`bench: ${line}`);

const service = await startReleaseService(config, { port: 0, log: null, presenceIntervalMs: 600_000, largeGame: true });
const control = async (changes) => (await fetch(`${service.url}/_service/control`, {
  method: 'POST', body: JSON.stringify(changes), headers: { Connection: 'close' } })).json();
const releases = await (await fetch(`${service.url}/repos/${config.gameRepo}/releases`, { headers: { Connection: 'close' } })).json();
const [newest, older] = releases;
const archive = newest.assets.find((asset) => asset.name.endsWith('.zip'));
const key = `game/${newest.tag_name.replace(/^v/, '')}/${archive.name}`;

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvalix-delta-bench-'));
const profile = path.join(root, 'profile');
const game = path.join(profile, 'Game');
const env = {
  ...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, 'config'), XDG_CACHE_HOME: path.join(profile, 'cache'),
  XDG_DATA_HOME: path.join(profile, 'share'), TMPDIR: path.join(profile, 'tmp'), QUORVALIX_LOOPBACK_API_BASE: service.url,
};

/** Runs the command line; resolves with its wall time and, with --json, when its fetch was planned. */
function run(args) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    let planned = null;
    let out = '';
    const child = spawn(cli, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    child.stdout.on('data', (chunk) => {
      out += chunk;
      if (planned === null && out.includes('"install:download-plan"')) planned = performance.now();
    });
    let err = '';
    child.stderr.on('data', (chunk) => { err += chunk; });
    child.on('close', (code) => {
      const ended = performance.now();
      if (code !== 0 && !(args.includes('repair') && code === 1)) reject(new Error(`${args.join(' ')}: ${code} ${err}`));
      else resolve({ seconds: (ended - started) / 1000, fromPlan: planned === null ? null : (ended - planned) / 1000, out });
    });
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The older version installed once; each run starts from a copy of it.
fs.mkdirSync(path.join(profile, 'tmp'), { recursive: true });
fs.mkdirSync(path.join(profile, 'config', 'QuorvalixLauncher'), { recursive: true });
fs.writeFileSync(path.join(profile, 'config', 'QuorvalixLauncher', 'config.json'), JSON.stringify({ installDir: game }));
say(`installing ${older.tag_name} (${(older.assets[0].size / 1e6).toFixed(0)} MB)`);
await run(['install', '--version', older.tag_name]);
const saved = path.join(root, 'saved');
fs.cpSync(game, saved, { recursive: true });
const restore = () => {
  fs.rmSync(game, { recursive: true, force: true });
  fs.cpSync(saved, game, { recursive: true });
};

/** Fetches bytes [0, length) of the archive through its address, as one ranged GET. */
async function fetchPart(length) {
  const started = performance.now();
  const answer = await fetch(archive.browser_download_url, { headers: { Range: `bytes=0-${length - 1}`, Connection: 'close' } });
  await answer.arrayBuffer();
  return (performance.now() - started) / 1000;
}

const results = [];
for (const [speed, throttle] of [['loopback', 0], ['100 Mbit/s', 12_500_000]]) {
  const figures = { delta: [], whole: [], deltaBytes: [], wholeBytes: [], repair: [], repairFetch: [], oneMB: [], repairBytes: [] };
  for (let i = 0; i < runs; i++) {
    for (const kind of ['delta', 'whole']) {
      restore();
      await control({ throttle, ignoreRange: kind === 'whole', resetCounts: true });
      const { seconds } = await run(['update']);
      figures[kind].push(seconds);
      figures[`${kind}Bytes`].push((await control({})).bytesSent[key].bytes);
      await control({ throttle: 0, ignoreRange: false });
    }
    // The newest is installed now: one file of about 1 MB damaged, then repaired.
    const { files } = JSON.parse(fs.readFileSync(path.join(game, 'installed-files.json'), 'utf8'));
    const oneMB = files.reduce((best, file) => (Math.abs(file.size - 1e6) < Math.abs(best.size - 1e6) ? file : best));
    fs.writeFileSync(path.join(game, oneMB.path), 'damaged');
    await control({ throttle, resetCounts: true });
    const repair = await run(['--json', 'repair']);
    figures.repair.push(repair.seconds);
    figures.repairFetch.push(repair.fromPlan);
    figures.repairBytes.push((await control({})).bytesSent[key].bytes);
    figures.oneMB.push(await fetchPart(oneMB.size));
    await control({ throttle: 0 });
    say(`${speed} run ${i + 1}: delta ${figures.delta.at(-1).toFixed(2)} s, whole ${figures.whole.at(-1).toFixed(2)} s, ` +
        `repair ${figures.repair.at(-1).toFixed(2)} s (fetch and commit ${figures.repairFetch.at(-1).toFixed(3)} s), 1 MB ${figures.oneMB.at(-1).toFixed(3)} s`);
  }
  results.push({ speed, ...Object.fromEntries(Object.entries(figures).map(([name, values]) => [name, median(values)])) });
}
await service.stop();
fs.rmSync(root, { recursive: true, force: true });

console.log(`archive ${(archive.size / 1e6).toFixed(1)} MB, ${runs} runs, medians`);
console.log('| speed | delta bytes | whole bytes | bytes ratio | delta time | whole time | time ratio | repair total | repair fetch+commit | 1 MB fetch | repair fetch / 1 MB |');
console.log('|---|---|---|---|---|---|---|---|---|---|---|');
for (const r of results) {
  console.log(`| ${r.speed} | ${(r.deltaBytes / 1e6).toFixed(2)} MB | ${(r.wholeBytes / 1e6).toFixed(1)} MB | ${(r.deltaBytes / r.wholeBytes).toFixed(3)} | ` +
    `${r.delta.toFixed(2)} s | ${r.whole.toFixed(2)} s | ${(r.delta / r.whole).toFixed(3)} | ${r.repair.toFixed(2)} s | ` +
    `${r.repairFetch.toFixed(3)} s | ${r.oneMB.toFixed(3)} s | ${(r.repairFetch / r.oneMB).toFixed(2)} |`);
}
