import { describe, expect, it } from 'vitest';
import { errorText, settle } from './settle';

describe('failure texts', () => {
  it.each([
    ['the back end text, unchanged', 'download failed: HTTP 404', 'download failed: HTTP 404'],
    ['an Error', new Error('bridge gone'), 'bridge gone'],
    ['anything else', 42, '42'],
  ])('%s', (_name, reason, text) => {
    expect(errorText(reason)).toBe(text);
  });

  it('settle turns a synchronous throw into a failure like a rejection', async () => {
    expect(
      await settle(() => {
        throw new Error('no bridge');
      }),
    ).toEqual({ ok: false, error: 'no bridge' });
    expect(await settle(() => Promise.reject('refused'))).toEqual({ ok: false, error: 'refused' });
    expect(await settle(() => Promise.resolve('C:\\Games'))).toEqual({ ok: true, value: 'C:\\Games' });
  });
});
