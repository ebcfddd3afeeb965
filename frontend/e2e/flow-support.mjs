// What the player-flow tests share: the demo build's fixed port, files the launcher writes, and the
// start of the local release service that every flow runs against.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { startReleaseService } from '../../tools/release-service/service.mjs';
import { makeProfile } from './session.mjs';
import { killTreesAndWait, processesOf, sleep } from './support.mjs';

/**
 * The start of a flow run as `node <name>.e2e.mjs <demo build>/release-service.json <folder>`: the
 * demo build's description, the (emptied) folder for screenshots and results, and a player profile
 * of its own. On exit `cleanUp` runs, the game started from the profile's install folder is ended and
 * the profile removed; after `limitMs` the run gives up, so a wedged driver never holds CI.
 */
export function startFlow(name, limitMs, cleanUp) {
  const [configArg, folderArg] = process.argv.slice(2);
  if (!configArg || !folderArg || !process.env.DISPLAY) {
    console.error(`usage: node ${name}.e2e.mjs <demo build>/release-service.json <folder>  (under an X server)`);
    process.exit(2);
  }
  const config = JSON.parse(fs.readFileSync(configArg, 'utf8'));
  const folder = path.resolve(folderArg);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const profile = makeProfile(name);
  process.on('exit', () => {
    cleanUp();
    killTreesAndWait(processesOf(path.join(profile.defaultInstall, 'Quorvalix.exe')));
    fs.rmSync(profile.root, { recursive: true, force: true });
  });
  setTimeout(() => {
    console.error(`${name}.e2e: gave up after ${limitMs / 60_000} min; see ${folder}`);
    process.exit(1);
  }, limitMs).unref();
  return { config, folder, profile };
}

export function portIsFree(port) {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.once('error', () => resolve(false));
    probe.listen(port, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
}

/**
 * Starts the release service of the demo build described by `config` on its fixed port, which must
 * be free (the demo build's page talks to that port).
 */
export async function startFlowService(config, options) {
  assert.ok(
    await portIsFree(config.port),
    `port ${config.port} of the demo build is in use (is tools/run.sh running?)`,
  );
  return startReleaseService(config, options);
}

export const read = (...parts) => fs.readFileSync(path.join(...parts), 'utf8');

/** Waits until `file` exists and its text passes `check`; gives the text. */
export async function waitForFile(what, file, check, timeout = 10_000) {
  const deadline = Date.now() + timeout;
  let text = null;
  while (Date.now() < deadline) {
    try {
      text = fs.readFileSync(file, 'utf8');
      if (check(text)) return text;
    } catch {
      // not there yet
    }
    await sleep(100);
  }
  assert.fail(`${what}: ${file} holds ${JSON.stringify(text)}`);
}

/**
 * A page-side function (as source, for scripts run in the page) describing a control as the flows
 * find it: its accessible name (aria-label, else the texts it is labelled by, else its own text),
 * role, classes, the dialog or overlay it sits in, and whether it shows keyboard focus.
 */
export const DESCRIBE_CONTROL = `(element) => {
  if (!element || element === document.body) return { name: '(nothing)', tag: 'BODY' };
  const text = (node) => (node?.textContent ?? '').trim().replace(/\\s+/g, ' ');
  const labelledBy = element.getAttribute('aria-labelledby');
  const name = element.getAttribute('aria-label') ??
    (labelledBy ? labelledBy.split(' ').map((id) => text(document.getElementById(id))).join(' ') : text(element));
  const dialog = element.closest('[role=dialog]');
  return {
    tag: element.tagName,
    name: name.slice(0, 60),
    role: element.getAttribute('role'),
    classes: typeof element.className === 'string' ? element.className : '',
    inDialog: !!dialog,
    dialog: dialog?.getAttribute('aria-labelledby') ? (dialog.querySelector('h2')?.textContent ?? null) : null,
    inOverlay: !!element.closest('.hud-blocking-overlay'),
    // A dialog's buttons by their place: cancel first, confirm last.
    action: element.closest('.hud-modal__actions') ? (element.nextElementSibling ? 'cancel' : 'confirm') : null,
    focusVisible: element.matches(':focus-visible'),
  };
}`;

/** The control that has the focus now, described. */
export function focusedControl(session) {
  return session.script(`return (${DESCRIBE_CONTROL})(document.activeElement);`);
}

/** Waits until the focused control passes `check`; gives its description. */
export function waitForFocusOn(session, what, check, timeout = 15_000) {
  return session.waitFor(
    `the focus on ${what}`,
    async () => {
      const active = await focusedControl(session);
      return check(active) ? active : null;
    },
    timeout,
  );
}
