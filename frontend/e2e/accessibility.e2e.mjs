// Accessibility of the real launcher window: axe-core, injected through WebKitWebDriver, checks
// every page and the states a player meets on the way (each settings tab, the install dialog, the
// progress overlay of a throttled install, a newer game release, the verify result, the credits,
// the runner) against WCAG 2.0/2.1/2.2 A and AA, with a profile and a release service of its own.
//
//   xvfb-run -a -s "-screen 0 1600x900x24" \
//     node frontend/e2e/accessibility.e2e.mjs <demo build>/release-service.json <artifacts folder>
//
// A serious or critical finding fails its state, unless KNOWN keeps it with a reason: what the look
// itself causes stays as drawn, and anything new still fails. Each state's summary is printed; the
// full axe results go to <artifacts>/axe-<state>.json beside a screenshot of the state.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { startFlow, startFlowService } from './flow-support.mjs';
import { Session } from './session.mjs';
import { processesOf, sleep } from './support.mjs';

const OVERALL_LIMIT_MS = 4 * 60_000;
const STATE = { timeout: 90_000 };
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
const BLOCKING = new Set(['serious', 'critical']);

const DIM = "in the theme's dim text colour (--text-dim, 3.6:1 on a dialog's ground), which sets it off as secondary";
/**
 * Findings the look causes, kept as they are: the rule, a selector of the element that stays stable
 * (its own class, not axe's generated path) and why it is not changed. A finding of another rule or
 * element fails.
 */
const KNOWN = [
  { rule: 'color-contrast', selector: '.hud-modal__text', why: `a confirmation's explanation is drawn ${DIM}` },
  {
    rule: 'color-contrast',
    selector: '.home-install-description',
    why: `the install dialog's help line is drawn ${DIM}`,
  },
  {
    rule: 'color-contrast',
    selector: '.hud-progress__head > span:first-child',
    why: `a progress bar's step is drawn ${DIM}`,
  },
  { rule: 'color-contrast', selector: '.changelog-modal-date', why: `a release note's date is drawn ${DIM}` },
  {
    rule: 'color-contrast',
    selector: '.changelog-entry-body blockquote p',
    why: `quotes in release notes are drawn ${DIM}`,
  },
  { rule: 'color-contrast', selector: '.team-member-modal__roles', why: `a member card's roles are drawn ${DIM}` },
];

let session = null;
let service = null;
const { config, folder: artifacts, profile } = startFlow('accessibility', OVERALL_LIMIT_MS, () => session?.killNow());
const AXE_SOURCE = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const homeButton = '.home-actions .hud-btn';
const openModal = '.hud-modal-backdrop.is-open';
const pressKey = (s, key) => s.driver.actions().keyDown(key).keyUp(key).perform();

/**
 * Runs axe on the whole document as it stands, marking each finding's element with the index of the
 * KNOWN entry it matches (-1 for none). axe is injected once per page load.
 */
async function axeRun(s) {
  if (!(await s.script('return typeof window.axe === "object";'))) {
    await s.script(`${AXE_SOURCE}\n;return typeof window.axe;`);
  }
  return s.driver.executeAsyncScript(
    `const [tags, known, done] = arguments;
     axe
       .run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations', 'incomplete'] })
       .then((results) => {
         for (const rule of results.violations) {
           for (const node of rule.nodes) {
             // One selector: no frames or shadow roots in this page.
             const element = node.target.length === 1 ? document.querySelector(node.target[0]) : null;
             node.known = element
               ? known.findIndex((entry) => entry.rule === rule.id && element.matches(entry.selector))
               : -1;
           }
         }
         done(results);
       }, (error) => done({ error: String(error) }));`,
    TAGS,
    KNOWN.map(({ rule, selector }) => ({ rule, selector })),
  );
}

const seenKnown = new Set();

/**
 * Checks the state on screen: prints its summary and keeps its results and screenshot. Gives the
 * serious or critical findings that KNOWN does not keep; the caller asserts once it has put the
 * window back as the next state expects, so one state's finding fails that state alone.
 */
async function check(s, state) {
  const file = state.replace(/[^a-z0-9]+/gi, '-').toLowerCase();
  await s.shot(`axe-${file}`);
  const results = await axeRun(s);
  assert.equal(results.error, undefined, `axe failed on ${state}: ${results.error}`);
  fs.writeFileSync(path.join(artifacts, `axe-${file}.json`), JSON.stringify(results, null, 2));

  const blocking = [];
  const kept = [];
  const minor = [];
  for (const rule of results.violations) {
    for (const node of rule.nodes) {
      const target = node.known >= 0 ? KNOWN[node.known].selector : node.target.join(' ');
      const finding = { rule: rule.id, impact: node.impact ?? rule.impact, target, node };
      if (!BLOCKING.has(finding.impact)) minor.push(finding);
      else if (node.known >= 0) {
        kept.push(finding);
        seenKnown.add(node.known);
      } else blocking.push(finding);
    }
  }
  const list = (findings) => findings.map((f) => `${f.rule} (${f.impact}) ${f.target}`).join('; ');
  // What axe could not decide (mostly the contrast of text over the animated background's canvas).
  const review = results.incomplete.map((rule) => `${rule.id} ×${rule.nodes.length}`).join(', ');
  console.log(
    `axe ${state}: ${blocking.length} serious or critical, ${kept.length} known kept` +
      `${kept.length ? ` [${list(kept)}]` : ''}, ${minor.length} moderate or minor` +
      `${minor.length ? ` [${list(minor)}]` : ''}${review ? `; left for review: ${review}` : ''}`,
  );
  return blocking.map(
    (f) => `${state}: ${f.rule} (${f.impact}) ${f.target}: ${f.node.failureSummary} — ${f.node.html}`,
  );
}

const noNewFindings = (found) => assert.deepEqual(found, [], 'new serious or critical findings');

async function navigate(s, label) {
  await s.navigate(label);
  await s.waitFor(`the ${label} page`, async () => {
    const pressed = await s.script(
      `return [...document.querySelectorAll('nav.sidebar .sidebar-nav .hud-btn')]
         .find((b) => b.getAttribute('aria-pressed') === 'true')?.getAttribute('aria-label');`,
    );
    return pressed === label;
  });
}

async function settingsTab(s, label) {
  await s.click('.settings-tabs .hud-tabs__tab', label);
  await s.waitForElement('.settings-tabs .hud-tabs__tab.is-selected', label);
}

describe('accessibility of the real window (axe-core)', () => {
  before(async () => {
    service = await startFlowService(config, {
      gameReleases: 2, // 1.2.0 appears later, as an update
      throttle: 0,
      onlinePlayers: 12,
      presenceWalk: false,
      log: null,
    });
    session = await Session.start({ binary: config.launcher, profile, shots: artifacts, name: 'accessibility' });
    // The settled look is what is checked: without motion no fade is caught half way, which would
    // count a text's contrast against a colour it only passes through.
    await session.script("localStorage.setItem('quorvalix.motion', 'off');");
    await session.driver.navigate().refresh();
    await session.waitForElement('nav.sidebar');
    await session.waitFor('motion off', () =>
      session.script("return document.documentElement.dataset.motionLevel === 'off';"),
    );
  });

  after(async () => {
    await session?.close();
    session = null;
    await service?.stop();
  });

  test('home, not installed', STATE, async () => {
    const s = session;
    await s.waitForElement(homeButton, 'Download');
    await s.waitForElement('.hud-online-players .hud-badge--ok', '12 players online');
    noNewFindings(await check(s, 'home'));
  });

  test('changelog, and a release note', STATE, async () => {
    const s = session;
    await navigate(s, 'Changelog');
    await s.waitFor('the game releases', async () => (await s.texts('.changelog-entry-version')).length === 2);
    const found = await check(s, 'changelog');
    await s.click('.changelog-entry', 'v1.1.0');
    await s.waitForElement(`${openModal} .changelog-entry-body table`);
    found.push(...(await check(s, 'release notes')));
    await pressKey(s, Key.ESCAPE);
    await s.waitForGone(`${openModal} .changelog-entry-body`);
    noNewFindings(found);
  });

  test('settings: every tab, and a credits card', STATE, async () => {
    const s = session;
    await navigate(s, 'Settings');
    await s.waitForElement('.settings-panel');
    const found = await check(s, 'settings general');
    await settingsTab(s, 'Game');
    found.push(...(await check(s, 'settings game')));
    await settingsTab(s, 'About');
    await s.waitForElement('.settings-info-row__value', '1.0.4');
    found.push(...(await check(s, 'settings about')));
    await s.click('.settings-team-card');
    await s.waitForElement(`${openModal} .team-member-modal`);
    found.push(...(await check(s, 'credits member card')));
    await pressKey(s, Key.ESCAPE);
    await s.waitForGone(`${openModal} .team-member-modal`);
    noNewFindings(found);
  });

  test('the install dialog, then the progress overlay of a throttled install', STATE, async () => {
    const s = session;
    await navigate(s, 'Home');
    await s.click(homeButton, 'Download');
    await s.waitForElement(`${openModal} .hud-path__text`, profile.defaultInstall);
    const found = await check(s, 'install dialog');

    // Slow enough that the overlay outlasts axe's run; full speed again once it is checked.
    service.setThrottle(100_000);
    await s.click(`${openModal} .hud-modal__actions .hud-btn`, 'CONFIRMER');
    await s.waitFor('some of the archive downloaded', async () =>
      /^[1-9]\d?%$/.test((await s.text('.home-download-overlay .hud-progress__value')) ?? ''),
    );
    found.push(...(await check(s, 'progress overlay')));
    assert.ok(await s.find('.home-download-overlay'), 'the overlay was still up when checked');
    // The app root's live region tells the work, not the overlay's percent at every step.
    const live = () => s.script("return document.querySelector('.long-work-live').textContent;");
    assert.match(await live(), /^Downloading the game: \d+%$/);
    service.setThrottle(0);
    await s.waitForGone('.home-download-overlay', null, 60_000);
    await s.waitForElement('.hud-game-version-text', 'Game version: 1.1.0');
    assert.equal(await live(), 'The game is installed.');
    noNewFindings(found);
  });

  test('a newer game release: the Update button, and the prompt to close the running game', STATE, async () => {
    const s = session;
    service.setGameReleases(3);
    await s.driver.navigate().refresh(); // the start-up checks again
    await s.waitForElement(homeButton, 'Update');
    const found = await check(s, 'update available');

    const game = path.join(profile.defaultInstall, 'Quorvalix.exe');
    await s.click(homeButton, 'Launch the game');
    await s.waitFor('the game process', () => processesOf(game).length === 1);
    await s.waitForElement(homeButton, 'Stop');
    await s.click(homeButton, 'Update');
    await s.waitForElement(`${openModal} .hud-modal__title`, 'Close the game to update?');
    found.push(...(await check(s, 'update prompt')));
    await s.click(`${openModal} .hud-modal__actions .hud-btn`, 'Cancel');
    await s.waitForGone(openModal);
    await s.click(homeButton, 'Stop');
    await s.waitFor('the game to be stopped', () => processesOf(game).length === 0);
    noNewFindings(found);
  });

  test('the verify result with damaged files', STATE, async () => {
    const s = session;
    const folder = profile.defaultInstall;
    const { files } = JSON.parse(fs.readFileSync(path.join(folder, 'installed-files.json'), 'utf8'));
    fs.rmSync(path.join(folder, files.find((file) => file.size > 0).path));
    await navigate(s, 'Settings');
    await settingsTab(s, 'Game');
    await s.click('.settings-field .hud-btn', 'Verify');
    await s.waitForElement('.settings-verify-result', '1 file is damaged.');
    noNewFindings(await check(s, 'verify result'));
  });

  test('the runner', STATE, async () => {
    const s = session;
    await navigate(s, 'Home');
    await s.waitForElement('.home-logo-wrap');
    await s.script("const logo = document.querySelector('.home-logo-wrap'); for (let i = 0; i < 7; i++) logo.click();");
    await s.waitForElement('.easter-egg-overlay canvas.easter-egg-canvas');
    await sleep(500); // the sprites load
    const found = await check(s, 'runner');
    await pressKey(s, Key.ESCAPE);
    await s.waitForGone('.easter-egg-overlay');
    noNewFindings(found);
  });

  test('every known finding still occurs', () => {
    const stale = KNOWN.filter((_, index) => !seenKnown.has(index));
    assert.deepEqual(stale, [], 'known findings that no state shows any more: remove them from KNOWN');
  });
});
