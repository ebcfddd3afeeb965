// The page uses only names the back end declares: every wrapper calls a bound operation with the
// declared number of arguments, and every event the sources subscribe to is one the back end emits.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { expect, it, vi } from 'vitest';
import * as app from './app';
import { EVENTS, OPERATIONS, SERVICE } from './contract.generated';

const SRC = join(__dirname, '..');

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) && !name.endsWith('.generated.ts') ? [path] : [];
  });
}

it('calls only bound operations, each with its declared argument count', async () => {
  const call = vi.spyOn(window.quorvalix, 'call').mockResolvedValue(null);
  const wrappers = Object.entries(app).filter(([, value]) => typeof value === 'function') as [
    string,
    (...args: unknown[]) => Promise<unknown>,
  ][];
  expect(wrappers.length).toBeGreaterThan(0);
  for (const [name, wrapper] of wrappers) {
    call.mockClear();
    const declared = OPERATIONS[name as keyof typeof OPERATIONS];
    expect(declared, `${name} is not a bound operation`).toBeDefined();
    // Only the call sent matters here, not whether the mocked answer matches the result type.
    await wrapper(...declared.params.map(() => undefined)).catch(() => {});
    const [service, operation, args] = call.mock.calls[0];
    expect([service, operation]).toEqual([SERVICE, name]);
    expect(args as unknown[], name).toHaveLength(declared.params.length);
  }
  call.mockRestore();
});

it('subscribes only to events the back end declares', () => {
  // Event names are written "area:what-happened"; any such text in the sources is one.
  const used = new Map<string, string>();
  for (const file of sourceFiles(SRC)) {
    for (const match of readFileSync(file, 'utf8').matchAll(/['"`]((?:install|launcher|game):[a-z-]+)['"`]/g)) {
      used.set(match[1], relative(SRC, file));
    }
  }
  expect(used.size).toBeGreaterThan(0);
  for (const [name, file] of used) {
    expect(Object.keys(EVENTS), `${name} in ${file}`).toContain(name);
  }
});
