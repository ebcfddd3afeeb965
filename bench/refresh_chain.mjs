#!/usr/bin/env node
// What a drawing costs the software-painted view before it draws anything. One start of the demo
// build per run, Home focused; the states below are set up one after the other in the live page,
// and for each the whole tree's CPU and the wake-ups per second of its threads (by name) are
// measured over the same window. One line of JSON per run:
//   {"run": N, "<state>": {"cpu": %, "wakeUps": {"<thread name>": per second, ...}}, ...}
//
//   node bench/refresh_chain.mjs <demo build>/release-service.json   (under an X server)
//   bench/live_page.sh refresh_chain.mjs                              (builds, runs under Xvfb)
//
// The page's own loop is stopped by telling it the window lost the focus (its pause rule); the
// trial's loops then run in its place. Environment: BENCH_RUNS (default 3), BENCH_WINDOW_S
// (default 8) seconds per window, BENCH_STATE_SETTLE_S (default 2) seconds before each window.
import { sleep } from '../frontend/e2e/support.mjs';
import { cpuAndWakeUpsOver, onHome, trialSettings } from './live_page.mjs';

const { runs, windowS, settleS, config } = trialSettings({ windowS: 8 });

// Runs in the page: replaces the trial's loop, if any, by one that wakes every `everyMs` on a
// timer and then, with `frame`, asks for a display refresh, and with `line`, at that refresh moves
// and draws the scan line on its own canvas as the page does (clear the rows it was on, stroke it
// 3.5 px further down). `everyMs` 0 stops the trial's loop.
const trialLoop = `
  const [everyMs, frame, line] = arguments;
  window.__trialStop?.();
  window.__trialStop = null;
  if (!everyMs) return;
  const context = document.querySelectorAll('.particle-background')[1].getContext('2d');
  const { width, height } = context.canvas;
  let y = 10;
  const draw = () => {
    if (!line) return;
    context.clearRect(0, Math.floor(y) - 2, width, 5);
    y = (y + 3.5) % height;
    context.beginPath();
    context.strokeStyle = 'rgba(77, 238, 234, 0.35)';
    context.lineWidth = 1;
    context.moveTo(0, y);
    context.lineTo(width, y);
    context.stroke();
  };
  let timer = null;
  const wake = () => {
    timer = setTimeout(() => (frame ? requestAnimationFrame(() => { draw(); wake(); }) : wake()), everyMs);
  };
  wake();
  window.__trialStop = () => clearTimeout(timer);
`;

const states = [
  { name: 'as built' },
  { name: 'page still', still: true, loop: [0, false, false] },
  { name: 'timer 10/s, nothing drawn', loop: [100, false, false] },
  { name: 'refresh asked 1/s, nothing drawn', loop: [1000, true, false] },
  { name: 'refresh asked 2/s, nothing drawn', loop: [500, true, false] },
  { name: 'refresh asked 4/s, nothing drawn', loop: [250, true, false] },
  { name: 'refresh asked 10/s, nothing drawn', loop: [100, true, false] },
  { name: 'scan line alone 10/s', loop: [100, true, true] },
];

async function oneRun(run) {
  return onHome(config, `refresh-${run}`, {}, async (session, pid) => {
    const result = { run };
    for (const state of states) {
      if (state.still) {
        await session.script(`document.hasFocus = () => false; window.dispatchEvent(new Event('blur'));`);
      }
      if (state.loop) await session.script(trialLoop, ...state.loop);
      await sleep(settleS * 1000);
      const { cpu, wakeUps } = await cpuAndWakeUpsOver(pid, windowS);
      result[state.name] = { cpu: Number(cpu.toFixed(1)), wakeUps };
    }
    return result;
  });
}

for (let run = 1; run <= runs; run++) {
  console.log(JSON.stringify(await oneRun(run)));
}
