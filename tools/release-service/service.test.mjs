// The local release service as the launcher sees it: release lists, asset downloads through the
// redirect, the faults on purpose, the presence socket and the control switches.
//   node --test tools/release-service/service.test.mjs
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { spawn } from 'node:child_process';
import zlib from 'node:zlib';
import { startReleaseService } from './service.mjs';

const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const WebSocket = require('ws');

const GAME = 'quorvalix/quorvalix-game';
const LAUNCHER = 'quorvalix/quorvalix-launcher';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvalix-release-service-'));
const program = (name, text) => {
  const file = path.join(work, name);
  fs.writeFileSync(file, text, { mode: 0o755 });
  return file;
};
// The two demo games as far as an archive's reader can tell: an ELF file and an MZ file whose
// header points at a "PE" signature for x86-64.
const ELF_GAME = Buffer.concat([Buffer.from('\x7fELF\x02\x01\x01', 'latin1'), Buffer.alloc(57)]);
const PE_GAME = (() => {
  const bytes = Buffer.alloc(0x80);
  bytes.write('MZ', 0, 'latin1');
  bytes.writeUInt32LE(0x40, 0x3c);
  bytes.write('PE\0\0', 0x40, 'latin1');
  bytes.writeUInt16LE(0x8664, 0x44);
  return bytes;
})();
const ZERO_SIGNATURE = Buffer.alloc(64);
const config = {
  port: 0,
  gameRepo: GAME,
  launcherRepo: LAUNCHER,
  launcherVersion: '1.0.4',
  game: program('game', ELF_GAME),
  windowsGame: program('Quorvalix-windows.exe', PE_GAME),
  launcher: program('launcher', 'the current launcher'),
  nextLauncher: program('next', 'the next launcher'),
  nextLauncherVersion: '2.0.0',
  // A stand-in for the maintainer tool: "sign <secret> <file>" writes <file>.sig, 64 zero bytes.
  signTool: program('sign', `#!/bin/sh\nprintf '%s\\n' '${Buffer.alloc(64).toString('base64')}' > "$3.sig"\n`),
  secretKey: 'unused',
  workFolder: path.join(work, 'service'),
};

let service;
before(async () => {
  service = await startReleaseService(config, { log: null, presenceIntervalMs: 60_000 });
});
after(async () => {
  await service.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

const releases = async (repo) => {
  const response = await fetch(`${service.url}/repos/${repo}/releases`, { headers: { Connection: 'close' } });
  return { status: response.status, body: await response.json() };
};

/** Downloads `url` following the redirect; gives the status, announced length and bytes received. */
async function download(url) {
  const response = await fetch(url, { headers: { Connection: 'close' } });
  const announced = Number(response.headers.get('content-length'));
  try {
    const bytes = Buffer.from(await response.arrayBuffer());
    return { status: response.status, announced, received: bytes.length, redirected: response.redirected };
  } catch (error) {
    return { status: response.status, announced, failed: error.cause?.code ?? error.message };
  }
}

describe('release lists', () => {
  test('the game repository answers its releases newest first, each with its archive', async () => {
    const { status, body } = await releases(GAME);
    assert.equal(status, 200);
    assert.deepEqual(body.map((release) => release.tag_name), ['v1.2.0', 'v1.1.0', 'v1.0.0']);
    for (const release of body) {
      assert.deepEqual(Object.keys(release).filter((key) => ['tag_name', 'name', 'body', 'published_at', 'html_url', 'assets'].includes(key)).sort(),
        ['assets', 'body', 'html_url', 'name', 'published_at', 'tag_name']);
      assert.match(release.published_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
      assert.deepEqual(release.assets.map((asset) => asset.name), [`Quorvalix-${release.tag_name.slice(1)}.zip`]);
      const fetched = await download(release.assets[0].browser_download_url);
      assert.deepEqual(fetched, { status: 200, announced: release.assets[0].size, received: release.assets[0].size, redirected: true });
    }
    const published = body.map((release) => Date.parse(release.published_at));
    assert.deepEqual(published, [...published].sort((a, b) => b - a));
  });

  test('the launcher repository offers the newer launcher only when asked to', async () => {
    const shown = async () => (await releases(LAUNCHER)).body.map((release) => [release.tag_name, release.name]);
    assert.deepEqual(await shown(), [['v1.0.4', 'Launcher 1.0.4'], ['v1.0.3', null], ['v1.0.2', 'Launcher 1.0.2']]);
    service.offerLauncherUpdate(true);
    try {
      const [newest, current] = (await releases(LAUNCHER)).body;
      assert.equal(newest.tag_name, 'v2.0.0');
      // Both editions, each executable with its signature beside it.
      for (const release of [newest, current]) {
        assert.deepEqual(release.assets.map((asset) => asset.name), ['Quorvalix-Launcher.exe',
          'Quorvalix-Launcher.exe.sig', 'quorvalix-launcher-linux-x86_64', 'quorvalix-launcher-linux-x86_64.sig']);
      }
      const url = (name, release = newest) =>
        release.assets.find((asset) => asset.name === name).browser_download_url;
      const text = async (address) => (await fetch(address, { headers: { Connection: 'close' } })).text();
      assert.equal(await text(url('quorvalix-launcher-linux-x86_64')), 'the next launcher');
      assert.equal(await text(url('quorvalix-launcher-linux-x86_64', current)), 'the current launcher');
      assert.equal(await text(url('Quorvalix-Launcher.exe')), 'MZ stand-in for the Windows launcher 2.0.0\n');
      assert.equal((await download(url('Quorvalix-Launcher.exe.sig'))).status, 200);
      const signature = async () => Buffer.from((await text(url('quorvalix-launcher-linux-x86_64.sig'))).trim(), 'base64');
      assert.ok((await signature()).equals(ZERO_SIGNATURE));
      // Tampered: still 64 bytes of Base64, one bit off, so only the check itself can refuse it.
      service.tamperSignature(true);
      const tampered = await signature();
      assert.equal(tampered.length, 64);
      assert.equal(tampered.compare(ZERO_SIGNATURE), 1);
    } finally {
      service.offerLauncherUpdate(false);
      service.tamperSignature(false);
    }
  });

  test('an unknown repository or path answers 404 with a JSON body', async () => {
    assert.equal((await releases('someone/else')).status, 404);
    const response = await fetch(`${service.url}/nothing/here`, { headers: { Connection: 'close' } });
    assert.equal(response.status, 404);
    assert.equal((await response.json()).message, 'Not Found');
  });
});

describe('downloads with faults on purpose', () => {
  test('each fault breaks only its kind of asset, and clearing it restores the download', async () => {
    const [latest] = (await releases(GAME)).body;
    const url = latest.assets[0].browser_download_url;
    const size = latest.assets[0].size;
    const cases = [
      { kind: '404', expect: (r) => assert.equal(r.status, 404) },
      // The connection goes half way: fewer bytes than announced.
      { kind: 'cut', expect: (r) => { assert.equal(r.announced, size); assert.ok(r.failed, JSON.stringify(r)); } },
      { kind: 'slow', slowMs: 300, expect: (r, ms) => { assert.equal(r.received, size); assert.ok(ms >= 250, `${ms} ms`); } },
    ];
    for (const { kind, slowMs, expect } of cases) {
      service.setFault('game', kind, slowMs);
      service.setFault('launcher', '404'); // another kind's fault changes nothing here
      const started = Date.now();
      expect(await download(url), Date.now() - started);
      service.setFault('game', null);
      service.setFault('launcher', null);
      assert.equal((await download(url)).received, size, `${kind} cleared`);
    }
  });

  test('throttling slows a download down without changing it', async () => {
    const [latest] = (await releases(GAME)).body;
    service.setThrottle(latest.assets[0].size * 4); // about a quarter of a second
    try {
      const started = Date.now();
      assert.equal((await download(latest.assets[0].browser_download_url)).received, latest.assets[0].size);
      assert.ok(Date.now() - started >= 150);
    } finally {
      service.setThrottle(0);
    }
  });
});

/**
 * One GET with `headers`, following redirects by hand; gives the status, the headers, the bytes
 * received and whether the connection broke before the announced end.
 */
function rawGet(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { Connection: 'close', ...headers } }, (response) => {
      if (response.statusCode === 302) {
        response.resume();
        resolve(rawGet(new URL(response.headers.location, url).href, headers));
        return;
      }
      const chunks = [];
      let broken = false;
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('aborted', () => (broken = true));
      response.on('error', () => (broken = true));
      response.on('close', () => resolve({
        status: response.statusCode,
        headers: response.headers,
        bytes: Buffer.concat(chunks),
        broken: broken || !response.complete,
      }));
    }).on('error', reject);
  });
}

describe('resumable downloads, digests and conditional release lists', () => {
  const sha256 = (bytes) => `sha256:${crypto.createHash('sha256').update(bytes).digest('hex')}`;

  test('a cut download resumes with Range from where it stopped, to the bytes of the digest', async () => {
    const [latest] = (await releases(GAME)).body;
    const { browser_download_url: url, size, digest } = latest.assets[0];
    const at = Math.floor(size / 3);
    service.setFault('game', 'cut', undefined, at);
    try {
      const first = await rawGet(url);
      assert.equal(first.status, 200);
      assert.ok(first.broken);
      assert.equal(first.bytes.length, at);
      const rest = await rawGet(url, { Range: `bytes=${at}-` });
      assert.equal(rest.status, 206);
      assert.equal(rest.headers['content-range'], `bytes ${at}-${size - 1}/${size}`);
      assert.ok(!rest.broken);
      assert.equal(sha256(Buffer.concat([first.bytes, rest.bytes])), digest);

      // Range ignored: the whole file again, cut again.
      service.setIgnoreRange(true);
      const again = await rawGet(url, { Range: `bytes=${at}-` });
      assert.equal(again.status, 200);
      assert.ok(again.broken);
      assert.ok(first.bytes.equals(again.bytes));
    } finally {
      service.setFault('game', null);
      service.setIgnoreRange(false);
    }
    const whole = await rawGet(url);
    assert.equal(whole.status, 200);
    assert.equal(sha256(whole.bytes), digest);
  });

  test('digests can be right, wrong or absent', async () => {
    const digestOf = async () => (await releases(GAME)).body[0].assets[0].digest;
    const right = await digestOf();
    assert.match(right, /^sha256:[0-9a-f]{64}$/);
    try {
      service.setDigests('wrong');
      const wrong = await digestOf();
      assert.match(wrong, /^sha256:[0-9a-f]{64}$/);
      assert.notEqual(wrong, right);
      service.setDigests('none');
      assert.equal(await digestOf(), undefined);
    } finally {
      service.setDigests('right');
    }
  });

  test('a release list answers 304 to its own ETag, and a changed list a new ETag', async () => {
    const url = `${service.url}/repos/${GAME}/releases`;
    const first = await rawGet(url);
    const etag = first.headers.etag;
    assert.match(etag, /^"[0-9a-f]+"$/);
    const unchanged = await rawGet(url, { 'If-None-Match': etag });
    assert.equal(unchanged.status, 304);
    assert.equal(unchanged.bytes.length, 0);
    try {
      service.setGameReleases(1);
      const changed = await rawGet(url, { 'If-None-Match': etag });
      assert.equal(changed.status, 200);
      assert.notEqual(changed.headers.etag, etag);
    } finally {
      service.setGameReleases(3);
    }
  });
});

describe('presence and control', () => {
  const nextMessage = (socket) => new Promise((resolve, reject) => {
    socket.once('message', (data) => resolve(JSON.parse(String(data))));
    socket.once('error', reject);
  });

  test('the socket gets the count on connecting and each change; it closes when the service stops', async () => {
    service.setOnlinePlayers(12);
    const address = `${service.url.replace('http', 'ws')}/api/v1/ws/presence`;
    let socket = new WebSocket(address);
    assert.deepEqual(await nextMessage(socket), { onlinePlayers: 12 });
    const pushed = nextMessage(socket);
    service.setOnlinePlayers(1);
    assert.deepEqual(await pushed, { onlinePlayers: 1 });

    const closed = new Promise((resolve) => socket.once('close', resolve));
    await service.stop();
    await closed;
    await service.start();
    socket = new WebSocket(address);
    assert.deepEqual(await nextMessage(socket), { onlinePlayers: 1 });
    socket.close();

    const elsewhere = new WebSocket(`${service.url.replace('http', 'ws')}/somewhere/else`);
    await assert.rejects(new Promise((resolve, reject) => {
      elsewhere.once('open', resolve);
      elsewhere.once('error', reject);
    }));
  });

  test('POST /_service/control changes the switches and answers the new state', async () => {
    const post = async (changes) => {
      const response = await fetch(`${service.url}/_service/control`, {
        method: 'POST',
        body: typeof changes === 'string' ? changes : JSON.stringify(changes),
        headers: { Connection: 'close' },
      });
      return { status: response.status, body: await response.json() };
    };
    try {
      const { status, body } = await post({ gameReleases: 1, fault: { asset: 'signature', kind: 'cut' } });
      assert.equal(status, 200);
      assert.equal(body.gameReleases, 1);
      assert.deepEqual(body.faults, { signature: { kind: 'cut', slowMs: 15000, at: null } });
      assert.deepEqual((await releases(GAME)).body.map((release) => release.tag_name), ['v1.0.0']);
      for (const refused of ['{not json', '[1]', 'null']) assert.equal((await post(refused)).status, 400, refused);
    } finally {
      await post({ gameReleases: 3, clearFaults: true });
    }
  });

  test('the release lists can answer an error page, and the newest game notes can be replaced', async () => {
    const page = `<html>\x1b[2J${'é'.repeat(1000)}</html>`;
    try {
      const set = await service.control({ releasesError: { status: 500, body: page }, gameNotes: 'ring\x07 \x1b[31mred' });
      assert.deepEqual(set.releasesError, { status: 500, bodyBytes: Buffer.byteLength(page) });
      for (const repo of [GAME, LAUNCHER]) {
        const response = await fetch(`${service.url}/repos/${repo}/releases`, { headers: { Connection: 'close' } });
        assert.equal(response.status, 500);
        assert.match(response.headers.get('content-type'), /^text\/html/);
        assert.equal(await response.text(), page);
      }
      assert.throws(() => service.control({ releasesError: { status: 200 } }), /not an error status/);

      service.control({ clearFaults: true });
      const { body } = await releases(GAME);
      assert.deepEqual(body.map((release) => release.body === 'ring\x07 \x1b[31mred'), [true, false, false]);
      // Only the game's notes change.
      assert.ok((await releases(LAUNCHER)).body.every((release) => !release.body.includes('\x1b')));
    } finally {
      service.control({ clearFaults: true, gameNotes: null });
    }
    assert.notEqual((await releases(GAME)).body[0].body, 'ring\x07 \x1b[31mred');
  });
});

/** The entries of a zip as a map of name to its bytes (inflated), read from its central directory. */
function unzip(archive) {
  const end = archive.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  const count = archive.readUInt16LE(end + 10);
  const entries = new Map();
  for (let at = archive.readUInt32LE(end + 16), i = 0; i < count; i++) {
    const method = archive.readUInt16LE(at + 10);
    const packedSize = archive.readUInt32LE(at + 20);
    const nameLength = archive.readUInt16LE(at + 28);
    const local = archive.readUInt32LE(at + 42);
    const name = archive.toString('utf8', at + 46, at + 46 + nameLength);
    const start = local + 30 + archive.readUInt16LE(local + 26) + archive.readUInt16LE(local + 28);
    const body = archive.subarray(start, start + packedSize);
    entries.set(name, method === 8 ? zlib.inflateRawSync(body) : body);
    at += 46 + nameLength + archive.readUInt16LE(at + 30) + archive.readUInt16LE(at + 32);
  }
  return entries;
}

const isPe = (bytes) => bytes.toString('latin1', 0, 2) === 'MZ'
  && bytes.toString('latin1', bytes.readUInt32LE(0x3c), bytes.readUInt32LE(0x3c) + 4) === 'PE\0\0';
const isElf = (bytes) => bytes.subarray(0, 4).equals(Buffer.from('\x7fELF', 'latin1'));

describe('game platform', () => {
  const post = async (url, changes) => {
    const response = await fetch(`${url}/_service/control`, {
      method: 'POST', body: JSON.stringify(changes), headers: { Connection: 'close' },
    });
    return { status: response.status, body: await response.json() };
  };
  /** Every published game archive: its listed digest, the digest of what arrives, and its entries. */
  const archives = async () => Promise.all((await releases(GAME)).body.map(async (release) => {
    const [asset] = release.assets;
    const bytes = (await rawGet(asset.browser_download_url)).bytes;
    const sum = `sha256:${crypto.createHash('sha256').update(bytes).digest('hex')}`;
    return { version: release.tag_name.slice(1), listed: asset.digest, sum, entries: unzip(bytes) };
  }));

  test('the switch puts the Windows game into every archive, changing nothing else, and back', async () => {
    const linux = await archives();
    try {
      const { status, body } = await post(service.url, { gamePlatform: 'windows' });
      assert.equal(status, 200);
      assert.equal(body.gamePlatform, 'windows');
      const windows = await archives();
      windows.forEach((archive, i) => {
        const program = archive.entries.get('Quorvalix.exe');
        assert.ok(isPe(program) && program.equals(PE_GAME), archive.version);
        // The digests follow the new bytes: a digest remembered from the other platform's file
        // would make every download fail its check.
        assert.equal(archive.listed, archive.sum, archive.version);
        assert.notEqual(archive.sum, linux[i].sum);
        assert.deepEqual([...archive.entries.keys()], [...linux[i].entries.keys()]);
        for (const [name, bytes] of linux[i].entries) {
          if (name !== 'Quorvalix.exe') assert.ok(archive.entries.get(name).equals(bytes), name);
        }
        assert.equal(String(archive.entries.get('Data/release.txt')), archive.version);
      });
    } finally {
      assert.equal((await post(service.url, { gamePlatform: 'linux' })).body.gamePlatform, 'linux');
    }
    const back = await archives();
    for (const [i, archive] of back.entries()) {
      assert.ok(isElf(archive.entries.get('Quorvalix.exe')), archive.version);
      assert.deepEqual([archive.listed, archive.sum], [linux[i].sum, linux[i].sum]);
    }
  });

  test('a platform the build has no game for is refused, and the archives stay as they were', async () => {
    const before = (await releases(GAME)).body.map((release) => release.assets[0].digest);
    const { status, body } = await post(service.url, { gamePlatform: 'macos' });
    assert.equal(status, 400);
    assert.match(body.message, /unknown game platform macos/);
    assert.equal(service.state().gamePlatform, 'linux');
    assert.deepEqual((await releases(GAME)).body.map((release) => release.assets[0].digest), before);

    // A build without mingw-w64 has no Windows game: refused at start, before anything is built.
    for (const windowsGame of [null, path.join(work, 'not-built.exe')]) {
      await assert.rejects(
        startReleaseService({ ...config, windowsGame, workFolder: path.join(work, 'refused') }, { log: null, gamePlatform: 'windows' }),
        /no Windows demo game/);
    }
    assert.equal(fs.existsSync(path.join(work, 'refused')), false);
  });

  test('the command line takes --game-platform=windows and refuses another platform', async () => {
    const configFile = path.join(work, 'release-service.json');
    fs.writeFileSync(configFile, JSON.stringify({ ...config, workFolder: path.join(work, 'from-command-line') }));
    const start = (platform) => {
      const child = spawn(process.execPath, [new URL('./main.mjs', import.meta.url).pathname, configFile,
        `--game-platform=${platform}`, '--quiet'], { stdio: ['ignore', 'pipe', 'pipe'] });
      let output = '';
      child.stdout.on('data', (chunk) => (output += chunk));
      child.stderr.on('data', (chunk) => (output += chunk));
      const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
      const listening = new Promise((resolve, reject) => {
        child.stdout.on('data', () => {
          const match = /listening on (http:\S+)/.exec(output);
          if (match) resolve(match[1]);
        });
        ended.then(() => reject(new Error(output)));
      });
      listening.catch(() => {}); // a refused start is awaited through `ended`
      return { child, ended, listening, output: () => output };
    };

    const windows = start('windows');
    try {
      const url = await windows.listening;
      assert.equal((await post(url, {})).body.gamePlatform, 'windows');
    } finally {
      windows.child.kill('SIGTERM');
    }
    assert.equal(await windows.ended, 0);

    const refused = start('dos');
    assert.equal(await refused.ended, 1);
    assert.match(refused.output(), /unknown game platform dos/);
  });
});
