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
import fs from 'node:fs';
import { sleep } from '../frontend/e2e/support.mjs';
import { cpuOver, homeButton, onHome, trialSettings } from './live_page.mjs';

const { runs, windowS, settleS, config } = trialSettings({ windowS: 10 });
const archiveBytes = fs.statSync(config.game).size;
// Slow enough that the download outlasts the settle time and the window with room to spare.
const throttle = Math.max(1024, Math.floor(archiveBytes / (3 * (settleS + windowS))));

const openModal = '.hud-modal-backdrop.is-open';

async function oneRun(run) {
  return onHome(config, `overlay-${run}`, { throttle }, async (session, pid) => {
    await sleep(settleS * 1000);
    const home = await cpuOver(pid, windowS);

    await session.click(homeButton, 'Download');
    await session.click(`${openModal} .hud-modal__actions .hud-btn`, 'CONFIRMER');
    await session.waitForElement('.home-download-overlay .hud-progress', 'DOWNLOADING');
    await sleep(settleS * 1000);
    const overlay = await cpuOver(pid, windowS);
    const overlayShownThroughout = Boolean(await session.find('.home-download-overlay .hud-progress', 'DOWNLOADING'));
    return { run, home, overlay, overlayShownThroughout, throttle };
  });
}

for (let run = 1; run <= runs; run++) {
  console.log(JSON.stringify(await oneRun(run)));
}
