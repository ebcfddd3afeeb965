// Small helpers shared by the end-to-end tests.
import fs from 'node:fs';
import net from 'node:net';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Rejects with `what` when `promise` has not settled within `ms`. */
export function within(ms, what, promise) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/** A loopback port that was free a moment ago. */
export function freePort() {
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

/** Sends `name` to `pid`, if it still exists. */
export function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // already gone
  }
}

export function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/** Pids of live processes whose executable is `file`. */
export function processesOf(file) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) === file) found.push(Number(entry));
    } catch {
      // gone, or not ours to look at
    }
  }
  return found;
}

/** The live processes (zombies hold nothing) whose environment holds `variable` ("NAME=value"). */
export function processesWithVariable(variable) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1]?.startsWith('Z')) continue;
      if (fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0').includes(variable)) found.push(Number(entry));
    } catch {
      // gone, or not ours to look at
    }
  }
  return found;
}

export function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return 0;
  }
}

export function commandLineOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
  } catch {
    return [];
  }
}

/** Pids of every live descendant of the `roots`. */
export function descendantsOf(...roots) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = parentOf(Number(entry));
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const found = [];
  const queue = [...roots];
  while (queue.length) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

/** Whether `pid` runs: alive and not a zombie waiting for its parent. */
function isRunning(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat[stat.lastIndexOf(')') + 2] !== 'Z';
  } catch {
    return false;
  }
}

/**
 * Kills `roots` and all their descendants, then waits (synchronously, so that it serves in an exit
 * handler) up to `timeout` ms until none runs. A launcher's web and network processes outlive it
 * for a moment and write into its profile while they end: a folder removed before then is refilled.
 */
export function killTreesAndWait(roots, timeout = 5000) {
  const all = new Set([...roots, ...descendantsOf(...roots)]);
  for (const pid of all) signal(pid, 'SIGKILL');
  const pause = new Int32Array(new SharedArrayBuffer(4));
  for (let waited = 0; waited < timeout && [...all].some(isRunning); waited += 20) {
    Atomics.wait(pause, 0, 0, 20);
  }
}

/** Whether `pid` is the apply process of a self-update (the update-apply switch on its command line). */
export const isApplyProcess = (pid) => commandLineOf(pid).includes('--quorvalix-update-apply');

/**
 * Waits up to `timeout` ms for a self-update's hand-over at `installed`: the launcher `first` has
 * ended, no apply process is left and one launcher runs from that path. Gives the launchers
 * (`updated`) and apply processes (`apply`) then running from it, `first` aside.
 */
export async function waitForHandOver(installed, first, timeout = 90_000) {
  let updated = [];
  let apply = [];
  for (let waited = 0; waited < timeout; waited += 200) {
    await sleep(200);
    // The apply process, once renamed into place, also shows the path until it ends.
    const running = processesOf(installed).filter((pid) => pid !== first);
    apply = running.filter(isApplyProcess);
    // A launcher's own child between fork and exec also shows its program: not a second launcher.
    updated = running.filter((pid) => !isApplyProcess(pid) && !running.includes(parentOf(pid)));
    if (updated.length === 1 && !apply.length && !isAlive(first)) break;
  }
  return { updated, apply };
}
