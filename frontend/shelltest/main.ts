// Self-test run inside the shell against its test harness back end, which binds under "App":
// Echo [x], Fail [text], Sleep [ms], EmitMany [name, count], SelectFolder [start folder],
// SelectFolderAndCancel [start folder],
// Report [result] (prints and quits).
import { callService, subscribe } from '../src/bridge/runtime';

interface Check {
  pass: boolean;
  detail: string;
}

const EVENT_COUNT = 10000;
const STORAGE_KEY = 'quorvalix.shelltest.runs';
const EVENT_TIMEOUT_MS = 20000;
// Guards the short checks so a lost answer shows up as a failed check instead of a hang.
const CALL_TIMEOUT_MS = 10000;

const checks: Record<string, Check> = {};
let eventsMs = -1;
let maxFrameGapMs = -1;

function delay(ms: number) {
  return new Promise<void>((resolve) => setTimeout(resolve, ms));
}

function withTimeout<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  return Promise.race([promise, delay(ms).then(() => Promise.reject(new Error(`${what}: no answer within ${ms} ms`)))]);
}

function text(value: unknown): string {
  if (value instanceof Error) return `Error: ${value.message}`;
  try {
    return typeof value === 'string' ? value : JSON.stringify(value);
  } catch {
    return String(value);
  }
}

async function run(name: string, body: () => Promise<Check>) {
  try {
    checks[name] = await body();
  } catch (error) {
    checks[name] = { pass: false, detail: `threw ${typeof error}: ${text(error)}` };
  }
}

/** Tracks the longest gap between animation frames until stopped. */
function watchFrames() {
  let last: number | null = null;
  let longest = 0;
  let running = true;
  const tick = (now: number) => {
    if (last !== null) longest = Math.max(longest, now - last);
    last = now;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return () => {
    running = false;
    return longest;
  };
}

async function eventFlood(): Promise<Check> {
  const values: unknown[] = [];
  let lastEventAt = 0;
  let allArrived!: () => void;
  const arrived = new Promise<void>((resolve) => (allArrived = resolve));
  const cancel = subscribe('test:seq', (value: unknown) => {
    values.push(value);
    lastEventAt = performance.now();
    if (values.length === EVENT_COUNT) allArrived();
  });

  const stopFrames = watchFrames();
  const started = performance.now();
  try {
    const answer = callService('App', 'EmitMany', ['test:seq', EVENT_COUNT]);
    await withTimeout(Promise.all([answer, arrived]), EVENT_TIMEOUT_MS, 'EmitMany');
    // Anything past the expected count would be a duplicate; give stragglers a moment.
    await delay(100);
  } catch (error) {
    return { pass: false, detail: `${text(error)}; ${values.length} of ${EVENT_COUNT} events arrived` };
  } finally {
    maxFrameGapMs = Math.round(stopFrames());
    cancel();
  }

  eventsMs = Math.round(lastEventAt - started);
  const firstWrong = values.findIndex((value, index) => value !== index);
  const inOrder = values.length === EVENT_COUNT && firstWrong < 0;
  return {
    pass: inOrder,
    detail: inOrder
      ? `${EVENT_COUNT} events in order in ${eventsMs} ms, longest frame gap ${maxFrameGapMs} ms`
      : `${values.length} events; first out of place at ${firstWrong}: ${text(values[firstWrong])}`,
  };
}

async function overlappingCalls(): Promise<Check> {
  const order: string[] = [];
  const payload = { a: [1, 'x'] };
  const sleep = callService('App', 'Sleep', [300]).then((value) => (order.push('sleep'), value));
  const echo = callService('App', 'Echo', [payload]).then((value) => (order.push('echo'), value));
  const [slept, echoed] = await withTimeout(Promise.all([sleep, echo]), CALL_TIMEOUT_MS, 'Sleep/Echo');
  const pass = slept === 300 && text(echoed) === text(payload) && text(order) === text(['echo', 'sleep']);
  return { pass, detail: `Sleep → ${text(slept)}, Echo → ${text(echoed)}, settled ${order.join(' then ')}` };
}

async function expectRejection(args: unknown[], name: string): Promise<unknown> {
  try {
    const value = await withTimeout(callService('App', name, args), CALL_TIMEOUT_MS, name);
    throw new Error(`resolved with ${text(value)}`);
  } catch (reason) {
    if (reason instanceof Error) throw reason;
    return reason;
  }
}

async function failure(): Promise<Check> {
  const reason = await expectRejection(['boom: cause'], 'Fail');
  return {
    pass: typeof reason === 'string' && reason === 'boom: cause',
    detail: `rejected with ${typeof reason} ${text(reason)}`,
  };
}

async function wrongArity(): Promise<Check> {
  const reason = await expectRejection([], 'Echo');
  return {
    pass: typeof reason === 'string' && reason.length > 0,
    detail: `rejected with ${typeof reason} ${text(reason)}`,
  };
}

async function folderPickerNeedsItsStartFolder(): Promise<Check> {
  const missing = '/nonexistent/quorvalix-start-folder';
  const reason = await expectRejection([missing], 'SelectFolder');
  const expected = `the default folder does not exist: ${missing}`;
  return { pass: reason === expected, detail: `rejected with ${typeof reason} ${text(reason)}` };
}

async function cancelledPickerGivesEmptyText(): Promise<Check> {
  const chosen = await withTimeout(
    callService('App', 'SelectFolderAndCancel', ['/tmp']),
    CALL_TIMEOUT_MS,
    'SelectFolderAndCancel',
  );
  return { pass: chosen === '', detail: `resolved with ${text(chosen)}` };
}

function navigationRefused(target: string) {
  return async (): Promise<Check> => {
    location.href = target;
    await delay(500);
    const here = location.href;
    return { pass: here.startsWith('app://'), detail: `after navigating to ${target}: ${here}` };
  };
}

function show(result: unknown) {
  const out = document.getElementById('out') ?? document.body;
  out.textContent = JSON.stringify(result, null, 2);
}

async function main() {
  await run('eventsInOrder', eventFlood);
  await run('overlappingCalls', overlappingCalls);
  await run('failureIsString', failure);
  await run('wrongArityRejects', wrongArity);
  await run('folderPickerNeedsStartFolder', folderPickerNeedsItsStartFolder);
  await run('cancelledPickerIsEmpty', cancelledPickerGivesEmptyText);
  await run('refusesHttps', navigationRefused('https://example.invalid/'));
  await run('refusesFile', navigationRefused('file:///etc/hostname'));

  // Counts the runs in local storage, so a second run can show that the store outlived the first.
  const storageRunsBefore = Number(localStorage.getItem(STORAGE_KEY) ?? 0);
  localStorage.setItem(STORAGE_KEY, String(storageRunsBefore + 1));

  const result = {
    ok: Object.values(checks).every((check) => check.pass),
    storageRunsBefore,
    checks,
    eventsMs,
    maxFrameGapMs,
  };
  show(result);
  try {
    await callService('App', 'Report', [result]);
  } catch (reason) {
    show({ ...result, reportFailed: text(reason) });
  }
}

void main();
