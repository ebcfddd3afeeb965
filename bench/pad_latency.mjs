// How long a controller press takes to move the focus, measured in the launcher's own page: from the
// moment the pad's state shows the press to the `focusin` of the next control, over 50 presses
// alternating down and up the sidebar. The pad is one the page reads through navigator.getGamepads,
// set through WebDriver, as the end-to-end tests do.
//
//   xvfb-run -a node bench/pad_latency.mjs <launcher built with test hooks> [presses]
//
// Prints one JSON line: {"presses": n, "median_ms": …, "p90_ms": …, "max_ms": …, "missed": k}.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Session, makeProfile } from "../frontend/e2e/session.mjs";
import { installTestPad, tapPad } from "../frontend/e2e/pad.mjs";

const [binary, count = "50"] = process.argv.slice(2);
if (!binary || !process.env.DISPLAY) {
  console.error(
    "usage: node bench/pad_latency.mjs <launcher> [presses]  (under an X server)",
  );
  process.exit(2);
}
const presses = Number(count);
const profile = makeProfile("pad-bench");
const shots = fs.mkdtempSync(path.join(os.tmpdir(), "quorvalix-pad-bench-"));
const session = await Session.start({
  binary: path.resolve(binary),
  profile,
  shots,
  name: "pad-bench",
});
try {
  await installTestPad(session.driver);
  const DOWN = 13;
  const UP = 12;
  // Into the sidebar first: the current page's button takes the focus.
  await tapPad(session.driver, DOWN);
  const times = [];
  let missed = 0;
  for (let i = 0; i < presses; i++) {
    const button = i % 2 === 0 ? DOWN : UP;
    const took = await session.driver.executeAsyncScript(
      `const [button, done] = arguments;
       const pressed = new Promise((resolve) => {
         const onFocus = () => resolve(performance.now());
         document.addEventListener('focusin', onFocus, { once: true });
         setTimeout(() => { document.removeEventListener('focusin', onFocus); resolve(null); }, 1000);
       });
       const start = performance.now();
       window.__testPad.hold(button);
       pressed.then((at) => {
         window.__testPad.release(button);
         // Let the release be read before the next press.
         setTimeout(() => done(at === null ? null : at - start), 100);
       });`,
      button,
    );
    if (took === null) missed++;
    else times.push(took);
  }
  times.sort((a, b) => a - b);
  const at = (q) =>
    times.length
      ? times[Math.min(times.length - 1, Math.floor(q * times.length))]
      : null;
  const round = (v) => (v === null ? null : Math.round(v * 10) / 10);
  console.log(
    JSON.stringify({
      presses,
      median_ms: round(at(0.5)),
      p90_ms: round(at(0.9)),
      max_ms: round(times.at(-1) ?? null),
      missed,
    }),
  );
} finally {
  await session.close();
  fs.rmSync(profile.root, { recursive: true, force: true });
  fs.rmSync(shots, { recursive: true, force: true });
}
