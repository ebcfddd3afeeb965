#!/usr/bin/env node
// Idle CPU of the launcher's whole process tree while its install overlay shows a download, next
// to the home page in the same start, so the two figures share every condition (the WebDriver
// session that clicks, the release service, the X server). One line of JSON per run:
//   {"run": N, "home": %, "overlay": %, "overlayShownThroughout": bool, "throttle": bytes per second}
//
//   node bench/install_overlay.mjs <demo build>/release-service.json   (under an X server)
//
// Environment: BENCH_RUNS (default 3), BENCH_WINDOW_S (default 10) seconds per window,
// BENCH_STATE_SETTLE_S (default 2) seconds after a state is reached before its window starts.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startReleaseService } from '../tools/release-service/service.mjs';
import { Session, makeProfile } from '../frontend/e2e/session.mjs';
import { freePort, sleep } from '../frontend/e2e/support.mjs';
import { cpuOver } from './tree_cpu.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 3);
const windowS = Number(process.env.BENCH_WINDOW_S ?? 10);
const settleS = Number(process.env.BENCH_STATE_SETTLE_S ?? 2);
const [configFile] = process.argv.slice(2);
if (!configFile || !process.env.DISPLAY) {
  console.error('usage: node bench/install_overlay.mjs <demo build>/release-service.json  (under an X server)');
  process.exit(2);
}
const config = JSON.parse(fs.readFileSync(configFile, 'utf8'));
const archiveBytes = fs.statSync(config.game).size;
// Slow enough that the download outlasts the settle time and the window with room to spare.
const throttle = Math.max(1024, Math.floor(archiveBytes / (3 * (settleS + windowS))));

const openModal = '.hud-modal-backdrop.is-open';
const homeButton = '.home-actions .hud-btn';

async function oneRun(run) {
  const port = await freePort();
  const service = await startReleaseService(config, { port, gameReleases: 1, throttle, log: null });
  const profile = makeProfile('overlay-bench');
  const shots = path.join(profile.root, 'shots');
  fs.mkdirSync(shots);
  let session = null;
  try {
    session = await Session.start({
      binary: config.launcher, profile, shots, name: `overlay-${run}`,
      env: { QUORVALIX_LOOPBACK_API_BASE: service.url },
    });
    const pid = session.launcherPid();
    // No window manager: give the launcher's window the keyboard focus, as a player's click would.
    execFileSync('xdotool', ['windowfocus', '--sync', await session.window()]);

    await session.waitForElement(homeButton, 'Download');
    await sleep(settleS * 1000);
    const home = await cpuOver(pid, windowS);

    await session.click(homeButton, 'Download');
    await session.click(`${openModal} .hud-modal__actions .hud-btn`, 'CONFIRMER');
    await session.waitForElement('.home-download-overlay .hud-progress', 'DOWNLOADING');
    await sleep(settleS * 1000);
    const overlay = await cpuOver(pid, windowS);
    const overlayShownThroughout = Boolean(await session.find('.home-download-overlay .hud-progress', 'DOWNLOADING'));
    return { run, home, overlay, overlayShownThroughout, throttle };
  } finally {
    await session?.close();
    await service.stop();
    fs.rmSync(profile.root, { recursive: true, force: true });
  }
}

for (let run = 1; run <= runs; run++) {
  console.log(JSON.stringify(await oneRun(run)));
}
