// One launcher window driven through WebKitWebDriver, with a throwaway profile of its own (home,
// XDG folders, temporary folder), and the helpers the player-flow scenarios share: waiting for the
// page, clicking by selector and text, reading texts, and screenshots taken from the X server.
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { Builder } from 'selenium-webdriver';
import { descendantsOf, freePort, isAlive, killTreesAndWait, signal, sleep, within } from './support.mjs';

const WEBDRIVER = '/usr/bin/WebKitWebDriver';
const TITLE = 'Quorvalix Launcher';
const run = promisify(execFile);

/** A folder tree standing in for one player's account. */
export function makeProfile(name) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), `quorvalix-${name}-`));
  const home = path.join(root, 'home');
  const profile = {
    root,
    home,
    config: path.join(home, '.config'),
    temporary: path.join(root, 'tmp'),
    folderAnswer: path.join(root, 'folder-dialog-answer'),
    defaultInstall: path.join(home, 'QuorvalixLauncher', 'Game'),
    configFile: path.join(home, '.config', 'QuorvalixLauncher', 'config.json'),
  };
  for (const folder of [home, profile.config, profile.temporary]) fs.mkdirSync(folder, { recursive: true });
  return profile;
}

/** What the folder dialog answers next: a folder path, or "cancel". */
export function answerFolderDialog(profile, answer) {
  fs.writeFileSync(profile.folderAnswer, `${answer}\n`);
}

export class Session {
  /**
   * Starts WebKitWebDriver and a session on `binary` (with --automation) for `profile`; resolves
   * once the page has loaded. `shots` is the folder the screenshots go to. With `user` ({uid, gid})
   * the driver and the launcher run as that user (the caller being root).
   */
  static async start({ binary, profile, shots, name, env = {}, user = null }) {
    const session = new Session(binary, profile, shots, name);
    session.user = user;
    try {
      await session.open(env);
    } catch (error) {
      await session.close();
      throw error;
    }
    return session;
  }

  constructor(binary, profile, shots, name) {
    this.binary = binary;
    this.profile = profile;
    this.shots = shots;
    this.name = name;
    this.driver = null;
    this.webdriver = null;
    this.pids = new Set();
    this.windowId = null;
    this.user = null;
  }

  async open(extraEnv) {
    const port = await freePort();
    const log = fs.openSync(path.join(this.shots, `webkitwebdriver-${this.name}.log`), 'w');
    this.webdriver = spawn(WEBDRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
      detached: true, // a process group of its own, launcher included
      stdio: ['ignore', log, log],
      ...(this.user ? { uid: this.user.uid, gid: this.user.gid } : {}),
      env: {
        ...process.env,
        HOME: this.profile.home,
        XDG_CONFIG_HOME: this.profile.config,
        XDG_DATA_HOME: path.join(this.profile.home, '.local', 'share'),
        XDG_CACHE_HOME: path.join(this.profile.home, '.cache'),
        TMPDIR: this.profile.temporary,
        QUORVALIX_AUTOMATION_FOLDER_ANSWER: this.profile.folderAnswer,
        LANGUAGE: 'en',
        LANG: 'en_US.UTF-8',
        LC_ALL: '',
        ...extraEnv,
      },
    });
    fs.closeSync(log);
    const server = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; tries++) {
      try {
        if ((await fetch(`${server}/status`, { signal: AbortSignal.timeout(1000) })).ok) break;
      } catch {
        // not listening yet
      }
      if (tries > 100) throw new Error('WebKitWebDriver did not start');
      await sleep(100);
    }
    this.driver = await within(
      30_000,
      'new session',
      new Builder()
        .disableEnvironmentOverrides()
        .usingServer(server)
        .withCapabilities({
          browserName: 'quorvalix-launcher',
          'webkitgtk:browserOptions': { binary: this.binary, args: ['--automation'] },
        })
        .build(),
    );
    this.rememberProcesses();
    await this.driver.manage().setTimeouts({ script: 60_000 });
    await this.waitFor(
      'the page to load',
      () =>
        this.driver.executeScript(
          "return document.readyState === 'complete' && typeof window.quorvalix === 'object' && " +
            "!!document.querySelector('nav.sidebar');",
        ),
      30_000,
    );
  }

  rememberProcesses() {
    if (!this.webdriver?.pid) return;
    for (const pid of descendantsOf(this.webdriver.pid)) this.pids.add(pid);
  }

  /** The launcher's process (the one running the binary under WebKitWebDriver). */
  launcherPid() {
    this.rememberProcesses();
    const real = fs.realpathSync(this.binary);
    return [...this.pids].find((pid) => {
      try {
        return fs.realpathSync(`/proc/${pid}/exe`) === real && isAlive(pid);
      } catch {
        return false;
      }
    });
  }

  async close() {
    try {
      if (this.driver) await within(5000, 'closing the session', this.driver.quit());
    } catch {
      // the launcher may be gone already (a self-update quits it)
    }
    this.driver = null;
    this.rememberProcesses();
    if (this.webdriver?.pid) signal(-this.webdriver.pid, 'SIGTERM');
    const deadline = Date.now() + 3000;
    while (Date.now() < deadline && [...this.pids].some(isAlive)) await sleep(50);
    if (this.webdriver?.pid) signal(-this.webdriver.pid, 'SIGKILL');
    for (const pid of this.pids) signal(pid, 'SIGKILL');
  }

  /** Ends everything at once (last resort at exit). */
  killNow() {
    this.rememberProcesses();
    if (this.webdriver?.pid) signal(-this.webdriver.pid, 'SIGKILL');
    killTreesAndWait([...this.pids]);
  }

  // Page helpers -------------------------------------------------------------------------------

  script(source, ...args) {
    return this.driver.executeScript(source, ...args);
  }

  /** Polls `check` (an async function) until it gives a truthy value, which it returns. */
  async waitFor(what, check, timeout = 15_000) {
    const deadline = Date.now() + timeout;
    let last;
    for (;;) {
      try {
        last = await check();
        if (last) return last;
      } catch (error) {
        last = error.message;
      }
      if (Date.now() > deadline) break;
      await sleep(100);
    }
    let visible = '';
    try {
      visible = await this.script('return document.body.innerText.slice(0, 600);');
    } catch {
      // the page is gone
    }
    await this.shot(`FAILED-${what.replace(/[^a-z0-9]+/gi, '-').slice(0, 60)}`).catch(() => {});
    throw new Error(
      `waited ${timeout} ms for ${what}; last: ${JSON.stringify(last)}; page: ${JSON.stringify(visible)}`,
    );
  }

  /** Waits until an element matching `selector` (and holding `text`, when given) is shown. */
  waitForElement(selector, text, timeout) {
    return this.waitFor(`${selector}${text ? ` "${text}"` : ''}`, () => this.find(selector, text), timeout);
  }

  waitForGone(selector, text, timeout) {
    return this.waitFor(
      `${selector}${text ? ` "${text}"` : ''} to go`,
      async () => !(await this.find(selector, text)),
      timeout,
    );
  }

  /** The first shown element matching `selector` whose text holds `text` (when given), or null. */
  find(selector, text) {
    return this.script(
      `const [selector, text] = arguments;
       return [...document.querySelectorAll(selector)].find((element) => {
         const box = element.getBoundingClientRect();
         if (box.width === 0 && box.height === 0) return false;
         if (text === null) return true;
         const label = element.getAttribute('aria-label') ?? '';
         return element.textContent.includes(text) || label === text;
       }) ?? null;`,
      selector,
      text ?? null,
    );
  }

  async click(selector, text) {
    const element = await this.waitForElement(selector, text);
    await element.click();
  }

  /** Text of every shown element matching `selector`. */
  texts(selector) {
    return this.script(
      `return [...document.querySelectorAll(arguments[0])]
         .filter((element) => { const box = element.getBoundingClientRect(); return box.width > 0 || box.height > 0; })
         .map((element) => element.textContent.trim());`,
      selector,
    );
  }

  async text(selector) {
    return (await this.texts(selector))[0] ?? null;
  }

  /** Settles a bound call in the page; gives {settled, value | reason}. */
  callBridge(service, name, args = []) {
    return this.driver.executeAsyncScript(
      `const [service, name, args, done] = arguments;
       window.quorvalix.call(service, name, args).then(
         (value) => done({ settled: 'resolved', value }),
         (reason) => done({ settled: 'rejected', reason: String(reason) }));`,
      service,
      name,
      args,
    );
  }

  async navigate(pageLabel) {
    await this.click('nav.sidebar .sidebar-nav .hud-btn', pageLabel);
  }

  // Screenshots --------------------------------------------------------------------------------

  async window() {
    if (this.windowId) return this.windowId;
    const pid = this.launcherPid();
    if (!pid) throw new Error('no launcher process');
    this.windowId = await findWindow(pid);
    return this.windowId;
  }

  /** Saves the launcher window as the X server shows it, as <shots>/<name>.png. */
  async shot(name) {
    const file = path.join(this.shots, `${name}.png`);
    // WebKitGTK never answers WebDriver's own screenshot of a view without acceleration.
    await run('import', ['-window', await this.window(), file], { timeout: 10_000 });
    return file;
  }
}

/** The X window titled like the launcher of process `pid`. */
export async function findWindow(pid, title = TITLE) {
  for (let tries = 0; tries < 50; tries++) {
    try {
      const { stdout } = await run('xdotool', ['search', '--all', '--pid', String(pid), '--name', `^${title}$`], {
        timeout: 5000,
      });
      const [id] = stdout.split(/\s+/).filter(Boolean);
      if (id) return id;
    } catch {
      // not mapped yet: xdotool exits 1 when nothing matches
    }
    await sleep(200);
  }
  throw new Error(`no window titled "${title}" for pid ${pid}`);
}

/** Saves the whole screen (several windows at once) as <folder>/<name>.png. */
export async function screenShot(folder, name) {
  const file = path.join(folder, `${name}.png`);
  await run('import', ['-window', 'root', file], { timeout: 10_000 });
  return file;
}

/**
 * Saves window `id` as <folder>/<name>.png once it shows more than its plain background: a window
 * that has just appeared gets a few seconds to be mapped and painted.
 */
export async function windowShot(id, folder, name, timeout = 20_000) {
  const file = path.join(folder, `${name}.png`);
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      await run('import', ['-window', id, file], { timeout: 10_000 });
      const { stdout } = await run('convert', [file, '-format', '%[fx:standard_deviation]', 'info:'], {
        timeout: 10_000,
      });
      if (Number(stdout) > 0.02) return file;
    } catch (error) {
      if (Date.now() > deadline) throw error; // never mapped
    }
    if (Date.now() > deadline) return file; // the last picture, painted or not
    await sleep(250);
  }
}
