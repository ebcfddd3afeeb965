import { describe, expect, it, vi } from 'vitest';
import { RESOLUTION_OPTIONS, createLatestWriter, optionsFrom } from './gameOptions';

function deferred() {
  let resolve!: () => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

describe('optionsFrom', () => {
  const current = { scale: '3', volume: 70, autoSave: true };
  it.each([
    [
      'all three present',
      { scale: '5', master_volume: '20', auto_save: 'false', lang: 'it' },
      { scale: '5', volume: 20, autoSave: false },
    ],
    ['volume "0" is a value, not a gap', { master_volume: '0' }, { ...current, volume: 0 }],
    ['empty texts keep the current values', { scale: '', master_volume: '', auto_save: '' }, current],
    ['missing keys keep the current values', { lang: 'en' }, current],
    ['auto-save is on only for the exact "true"', { auto_save: 'TRUE' }, { ...current, autoSave: false }],
    ['a scale outside 1..6 is kept as it is', { scale: '9' }, { ...current, scale: '9' }],
    ['a volume that is no number keeps the current one', { master_volume: 'loud' }, current],
    ['a volume beyond the slider is brought into range', { master_volume: '140' }, { ...current, volume: 100 }],
    ['not a map at all', null, current],
  ])('%s', (_name, answer, expected) => {
    expect(optionsFrom(answer, current)).toEqual(expected);
  });
});

it('labels the six resolutions as multiples of 320x240', () => {
  expect(RESOLUTION_OPTIONS.map((option) => `${option.value}=${option.label}`)).toEqual([
    '1=320x240',
    '2=640x480',
    '3=960x720',
    '4=1280x960',
    '5=1600x1200',
    '6=1920x1440',
  ]);
});

describe('createLatestWriter', () => {
  it('keeps one write under way and sends only the latest waiting value after it', async () => {
    const calls: Array<{ value: number; done: ReturnType<typeof deferred> }> = [];
    const failures: unknown[] = [];
    const writer = createLatestWriter<number>(
      (value) => {
        const done = deferred();
        calls.push({ value, done });
        return done.promise;
      },
      (reason) => failures.push(reason),
    );

    writer.push(1);
    writer.push(2);
    writer.push(3);
    expect(calls.map((call) => call.value)).toEqual([1]);

    calls[0].done.resolve();
    await flush();
    expect(calls.map((call) => call.value)).toEqual([1, 3]);

    // A failed write is reported and drops the value waiting behind it: what is shown next is
    // read back from the back end, and a later write landing would make that untrue.
    writer.push(4);
    calls[1].done.reject('disk full');
    await flush();
    expect(failures).toEqual(['disk full']);
    expect(calls.map((call) => call.value)).toEqual([1, 3]);

    // The player's next change is written again.
    writer.push(5);
    expect(calls.map((call) => call.value)).toEqual([1, 3, 5]);
  });

  it('skips a waiting value equal to the one just written', async () => {
    const done = deferred();
    const send = vi.fn<(value: number) => Promise<void>>(() => done.promise);
    const writer = createLatestWriter(send);
    writer.push(60);
    writer.push(61);
    writer.push(60);
    done.resolve();
    await flush();
    expect(send.mock.calls).toEqual([[60]]);
  });

  it('treats a send that throws at once as a failed write', async () => {
    const send = vi
      .fn<(value: string) => Promise<void>>()
      .mockImplementationOnce(() => {
        throw new Error('bridge gone');
      })
      .mockResolvedValue(undefined);
    const onFailure = vi.fn();
    const writer = createLatestWriter(send, onFailure);
    writer.push('a');
    await flush();
    expect(onFailure).toHaveBeenCalledWith(new Error('bridge gone'));
    writer.push('b');
    await flush();
    expect(send.mock.calls).toEqual([['a'], ['b']]);
  });

  it('idle waits for the write under way and the waiting one', async () => {
    const first = deferred();
    const second = deferred();
    const send = vi
      .fn<(value: number) => Promise<void>>()
      .mockReturnValueOnce(first.promise)
      .mockReturnValueOnce(second.promise);
    const writer = createLatestWriter(send);
    writer.push(1);
    writer.push(2);
    let idle = false;
    void writer.idle().then(() => {
      idle = true;
    });
    first.resolve();
    await flush();
    expect(idle).toBe(false);
    second.resolve();
    await flush();
    expect(idle).toBe(true);
  });
});
