// What the launcher's process tree spends while a live-page trial holds it in one state: CPU time
// from /proc, and how often each thread wakes (voluntary context switches), by thread name.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { descendantsOf, sleep } from '../frontend/e2e/support.mjs';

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
