import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BRIDGE_UNAVAILABLE, DRAGGABLE_PROPERTY, callService, installBridge, subscribe } from './runtime';

interface Posted {
  kind: string;
  id: number;
  service: string;
  name: string;
  args: unknown[];
}

let raw: unknown[];
let posted: Posted[];

function fakeShell() {
  raw = [];
  posted = [];
  window.webkit = {
    messageHandlers: {
      quorvalix: {
        postMessage: (message: string) => {
          raw.push(message);
          posted.push(JSON.parse(message) as Posted);
        },
      },
    },
  };
}

/** Settles a promise-returning expression into a comparable record. */
async function outcome(promise: Promise<unknown>) {
  try {
    return { ok: true, value: await promise };
  } catch (reason) {
    return { ok: false, value: reason };
  }
}

const cancels: Array<() => void> = [];
function on(name: string, handler: (...data: any[]) => void) {
  const cancel = window.quorvalix.on(name, handler);
  cancels.push(cancel);
  return cancel;
}

beforeEach(fakeShell);
afterEach(() => {
  cancels.splice(0).forEach((cancel) => cancel());
  delete window.webkit;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('calls', () => {
  it('posts one JSON string per call with increasing ids', () => {
    void window.quorvalix.call('App', 'Echo', [1, { a: 'x' }, null]);
    void window.quorvalix.call('runtime', 'Quit');

    expect(raw.every((message) => typeof message === 'string')).toBe(true);
    expect(posted[0]).toEqual({
      kind: 'call',
      id: posted[0].id,
      service: 'App',
      name: 'Echo',
      args: [1, { a: 'x' }, null],
    });
    expect(Number.isInteger(posted[0].id)).toBe(true);
    // Omitted arguments still go out as an empty array, not as a missing member.
    expect(posted[1]).toEqual({ kind: 'call', id: posted[1].id, service: 'runtime', name: 'Quit', args: [] });
    expect(posted[1].id).toBeGreaterThan(posted[0].id);
  });

  it.each([
    ['a JSON value', true, { list: [1, 'x'], n: null }, { ok: true, value: { list: [1, 'x'], n: null } }],
    ['null for no value', true, null, { ok: true, value: null }],
    ['a plain string on failure', false, 'boom: cause', { ok: false, value: 'boom: cause' }],
  ])('settles with %s', async (_label, ok, value, expected) => {
    const promise = outcome(callService('App', 'Op'));
    window.quorvalix._settle(posted[0].id, ok, value);
    const result = await promise;
    expect(result).toEqual(expected);
    if (!ok) expect(typeof result.value).toBe('string');
  });

  it('gives overlapping calls their own answers when settled out of order', async () => {
    const slow = outcome(callService('App', 'Sleep', [300]));
    const fast = outcome(callService('App', 'Echo', ['fast']));
    const failing = outcome(callService('App', 'Fail', ['no']));
    const [slowId, fastId, failId] = posted.map((message) => message.id);

    window.quorvalix._settle(failId, false, 'no');
    window.quorvalix._settle(fastId, true, 'fast');
    window.quorvalix._settle(slowId, true, 300);

    expect(await slow).toEqual({ ok: true, value: 300 });
    expect(await fast).toEqual({ ok: true, value: 'fast' });
    expect(await failing).toEqual({ ok: false, value: 'no' });
  });

  it('ignores unknown and repeated ids', async () => {
    const promise = outcome(callService('App', 'Echo', ['x']));
    const { id } = posted[0];

    expect(() => window.quorvalix._settle(id + 1000, true, 'stray')).not.toThrow();
    window.quorvalix._settle(id, true, 'x');
    window.quorvalix._settle(id, false, 'late');

    expect(await promise).toEqual({ ok: true, value: 'x' });
  });

  it('rejects with a fixed text when the shell is absent', async () => {
    delete window.webkit;
    const result = await outcome(callService('App', 'GetLauncherVersion'));
    expect(result).toEqual({ ok: false, value: BRIDGE_UNAVAILABLE });
    expect(BRIDGE_UNAVAILABLE).toBe('the launcher bridge is not available outside the launcher window');
  });

  it('rejects with a string when the message cannot be posted or encoded', async () => {
    window.webkit!.messageHandlers!.quorvalix!.postMessage = () => {
      throw new Error('handler gone');
    };
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;

    const failedPost = await outcome(callService('App', 'Echo', [1]));
    const failedEncode = await outcome(callService('App', 'Echo', [cyclic]));

    expect(failedPost.ok).toBe(false);
    expect(failedPost.value).toEqual(expect.stringContaining('handler gone'));
    expect(failedEncode.ok).toBe(false);
    expect(typeof failedEncode.value).toBe('string');
  });
});

describe('events', () => {
  it('delivers a batch in order, spreading each payload into the handler arguments', () => {
    const seen: unknown[][] = [];
    on('a', (...args) => seen.push(['a', ...args]));
    on('b', (...args) => seen.push(['b', ...args]));

    window.quorvalix._deliver([
      { name: 'a', data: [1, 'one'] },
      { name: 'nobody', data: [99] },
      { name: 'b', data: [] },
      { name: 'a', data: [{ k: 2 }] },
    ]);

    expect(seen).toEqual([['a', 1, 'one'], ['b'], ['a', { k: 2 }]]);
  });

  it('keeps delivering after a handler throws', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: number[] = [];
    on('tick', () => {
      throw new Error('bad handler');
    });
    on('tick', (n: number) => seen.push(n));

    window.quorvalix._deliver([
      { name: 'tick', data: [1] },
      { name: 'tick', data: [2] },
    ]);

    expect(seen).toEqual([1, 2]);
    expect(error).toHaveBeenCalledTimes(2);
  });

  it('cancel removes exactly one registration, once', () => {
    const calls: string[] = [];
    const handler = (tag: string) => calls.push(tag);
    const first = on('e', handler);
    on('e', handler);
    on('e', (tag: string) => calls.push(`other:${tag}`));

    first();
    first();
    window.quorvalix._deliver([{ name: 'e', data: ['x'] }]);

    expect(calls).toEqual(['x', 'other:x']);
  });

  it('lets a handler cancel itself mid-batch without skipping its neighbours', () => {
    const seen: string[] = [];
    const cancelSelf = on('e', () => {
      seen.push('once');
      cancelSelf();
    });
    on('e', (n: number) => seen.push(`always:${n}`));

    window.quorvalix._deliver([
      { name: 'e', data: [1] },
      { name: 'e', data: [2] },
    ]);

    expect(seen).toEqual(['once', 'always:1', 'always:2']);
  });

  it('subscribe goes through the same global registry', () => {
    const seen: number[] = [];
    cancels.push(subscribe<[number]>('typed', (n) => seen.push(n)));
    window.quorvalix._deliver([{ name: 'typed', data: [7] }]);
    expect(seen).toEqual([7]);
  });
});

describe('window-drag marker', () => {
  function press(target: Element, init: MouseEventInit) {
    const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(event);
    return event;
  }

  function dragRequests() {
    return posted.filter((message) => message.service === 'runtime' && message.name === 'WindowStartDrag');
  }

  beforeEach(() => {
    document.body.innerHTML = `
      <div id="strip" style="${DRAGGABLE_PROPERTY}: drag">
        <span id="label">title</span>
        <button id="close" style="${DRAGGABLE_PROPERTY}: no-drag"><b id="icon">x</b></button>
      </div>
      <div id="plain"></div>`;
  });

  it.each([
    ['the marked element', 'strip', { button: 0, detail: 1 }, true],
    ['a child inheriting the mark', 'label', { button: 0, detail: 1 }, true],
    ['a press with no click count', 'strip', { button: 0, detail: 0 }, true],
    ['a no-drag child', 'close', { button: 0, detail: 1 }, false],
    ['inside a no-drag child', 'icon', { button: 0, detail: 1 }, false],
    ['an unmarked element', 'plain', { button: 0, detail: 1 }, false],
    ['a double click', 'strip', { button: 0, detail: 2 }, false],
    ['the right button', 'strip', { button: 2, detail: 1 }, false],
  ])('press on %s', (_label, id, init, drags) => {
    const event = press(document.getElementById(id)!, init);
    expect(dragRequests()).toHaveLength(drags ? 1 : 0);
    expect(event.defaultPrevented).toBe(drags);
    if (drags) expect(dragRequests()[0].args).toEqual([]);
  });

  // An unswallowed rejection here fails the run: vitest reports unhandled rejections as errors.
  it('swallows the rejection when the shell is absent', async () => {
    delete window.webkit;
    press(document.getElementById('strip')!, { button: 0, detail: 1 });
    await new Promise((resolve) => setTimeout(resolve, 10));
  });
});

describe('installation', () => {
  it('a second install keeps the global, its pending calls and a single drag listener', async () => {
    const before = window.quorvalix;
    const pendingCall = outcome(callService('App', 'Sleep', [10]));
    const { id } = posted[0];

    expect(installBridge()).toBe(before);
    vi.resetModules();
    await import('./runtime');
    expect(window.quorvalix).toBe(before);

    window.quorvalix._settle(id, true, 10);
    expect(await pendingCall).toEqual({ ok: true, value: 10 });

    document.body.innerHTML = `<div id="strip" style="${DRAGGABLE_PROPERTY}: drag"></div>`;
    document
      .getElementById('strip')!
      .dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, detail: 1 }));
    expect(posted.filter((message) => message.name === 'WindowStartDrag')).toHaveLength(1);
  });
});
