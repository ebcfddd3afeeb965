// What the bench's live-page trials share (bench/live_page.sh runs them): their settings, a start of
// the demo build on Home with its window focused, and what the launcher's process tree spends while
// a trial holds it in one state: CPU time from /proc, and how often each thread wakes (voluntary
// context switches), by thread name.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startReleaseService } from '../tools/release-service/service.mjs';
import { Session, makeProfile } from '../frontend/e2e/session.mjs';
import { descendantsOf, freePort, sleep } from '../frontend/e2e/support.mjs';

/** Home's main button: "Download" on a fresh profile. */
export const homeButton = '.home-actions .hud-btn';

/** BENCH_RUNS (default 3), BENCH_WINDOW_S and BENCH_STATE_SETTLE_S (default 2: seconds after a
 * state is reached before its window starts), and the release service's configuration named on the
 * command line. Exits with the usage when that or the X server is missing. */
export function trialSettings({ windowS }) {
  const [configFile] = process.argv.slice(2);
  if (!configFile || !process.env.DISPLAY) {
    const script = path.relative(process.cwd(), process.argv[1]);
    console.error(`usage: node ${script} <demo build>/release-service.json  (under an X server)`);
    process.exit(2);
  }
  return {
    runs: Number(process.env.BENCH_RUNS ?? 3),
    windowS: Number(process.env.BENCH_WINDOW_S ?? windowS),
    settleS: Number(process.env.BENCH_STATE_SETTLE_S ?? 2),
    config: JSON.parse(fs.readFileSync(configFile, 'utf8')),
  };
}

/** Starts the release service (`serviceOptions` added to its defaults) and the demo launcher
 * against it, gives the window the keyboard focus as a player's click would (there is no window
 * manager), waits for Home's Download button and returns what `trial(session, launcherPid)` returns.
 * Everything started is ended and removed afterwards. */
export async function onHome(config, name, serviceOptions, trial) {
  const port = await freePort();
  const service = await startReleaseService(config, { port, gameReleases: 1, log: null, ...serviceOptions });
  const profile = makeProfile(`${name}-bench`);
  const shots = path.join(profile.root, 'shots');
  fs.mkdirSync(shots);
  let session = null;
  try {
    session = await Session.start({
      binary: config.launcher, profile, shots, name,
      env: { QUORVALIX_LOOPBACK_API_BASE: service.url },
    });
    execFileSync('xdotool', ['windowfocus', '--sync', await session.window()]);
    await session.waitForElement(homeButton, 'Download');
    return await trial(session, session.launcherPid());
  } finally {
    await session?.close();
    await service.stop();
    fs.rmSync(profile.root, { recursive: true, force: true });
  }
}

const clockTicks = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

/** utime + stime of `pid` and every process below it, in clock ticks. */
function treeTicks(pid) {
  let total = 0;
  for (const member of [pid, ...descendantsOf(pid)]) {
    try {
      const stat = fs.readFileSync(`/proc/${member}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += Number(fields[11]) + Number(fields[12]); // fields 14 and 15 of the whole line
    } catch {
      // ended between the listing and the read
    }
  }
  return total;
}

/** "pid/tid" -> [thread name, voluntary context switches so far] for every thread of the tree. */
function threadSwitches(pid) {
  const threads = new Map();
  for (const member of [pid, ...descendantsOf(pid)]) {
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${member}/task`);
    } catch {
      continue; // ended
    }
    for (const tid of tids) {
      try {
        const status = fs.readFileSync(`/proc/${member}/task/${tid}/status`, 'utf8');
        const name = /^Name:\s*(.*)$/m.exec(status)[1];
        threads.set(`${member}/${tid}`, [name, Number(/^voluntary_ctxt_switches:\s*(\d+)$/m.exec(status)[1])]);
      } catch {
        // ended between the listing and the read
      }
    }
  }
  return threads;
}

/** % of one core the tree used over the next `seconds`. */
export async function cpuOver(pid, seconds) {
  const before = treeTicks(pid);
  await sleep(seconds * 1000);
  return (100 * (treeTicks(pid) - before)) / clockTicks / seconds;
}

/** CPU as `cpuOver`, and wake-ups per second summed by thread name (names under 1 a second left
 * out). */
export async function cpuAndWakeUpsOver(pid, seconds) {
  const before = threadSwitches(pid);
  const cpu = await cpuOver(pid, seconds);
  const wakeUps = {};
  for (const [key, [name, after]] of threadSwitches(pid)) {
    wakeUps[name] = (wakeUps[name] ?? 0) + (after - (before.get(key)?.[1] ?? 0)) / seconds;
  }
  for (const name of Object.keys(wakeUps)) {
    if (wakeUps[name] < 1) delete wakeUps[name];
    else wakeUps[name] = Math.round(wakeUps[name]);
  }
  return { cpu, wakeUps };
}
