// The local release service as the launcher sees it: release lists, asset downloads through the
// signed redirect, ranges and gzip as the real host answers them, the faults on purpose, the shared
// throttle, replaced assets and counted bytes, the presence socket, the control switches, what
// consecutive game releases share and the bench's large pair.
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
 * One GET with `headers`, not following a redirect; gives the status, the headers, the bytes
 * received and whether the connection broke before the announced end.
 */
function getOnce(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { Connection: 'close', ...headers } }, (response) => {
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

/** getOnce, following redirects by hand with the same headers. */
async function rawGet(url, headers = {}) {
  const answer = await getOnce(url, headers);
  return answer.status === 302 ? rawGet(new URL(answer.headers.location, url).href, headers) : answer;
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
    const windows = startCommandLine('from-command-line', ['--game-platform=windows']);
    try {
      const url = await windows.listening;
      assert.equal((await post(url, {})).body.gamePlatform, 'windows');
    } finally {
      windows.child.kill('SIGTERM');
    }
    assert.equal(await windows.ended, 0);

    const refused = startCommandLine('from-command-line', ['--game-platform=dos']);
    assert.equal(await refused.ended, 1);
    assert.match(refused.output(), /unknown game platform dos/);
  });
});

/** main.mjs on a release-service.json whose work folder is `folder` (under the test's own), with `args`. */
function startCommandLine(folder, args) {
  const configFile = path.join(work, `${folder}.json`);
  fs.writeFileSync(configFile, JSON.stringify({ ...config, workFolder: path.join(work, folder) }));
  const child = spawn(process.execPath, [new URL('./main.mjs', import.meta.url).pathname, configFile, ...args, '--quiet'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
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
}

/** POST /_service/control with `changes`; gives the status and the answer. */
async function control(changes, url = service.url) {
  const response = await fetch(`${url}/_service/control`, {
    method: 'POST', body: JSON.stringify(changes), headers: { Connection: 'close' },
  });
  return { status: response.status, body: await response.json() };
}

/** The asset address of the game archive of `version` in the release list. */
async function gameAsset(version, url = service.url) {
  const list = await (await fetch(`${url}/repos/${GAME}/releases`, { headers: { Connection: 'close' } })).json();
  const release = list.find((entry) => entry.tag_name === `v${version}`);
  assert.ok(release, `v${version} is published`);
  return release.assets[0];
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('signed object addresses', () => {
  test('an asset redirects to a signed address; without a good signature an object is refused', async () => {
    const { browser_download_url: url, size } = await gameAsset('1.2.0');
    const redirect = await getOnce(url);
    assert.equal(redirect.status, 302);
    const signed = new URL(redirect.headers.location);
    assert.equal(signed.origin, service.url);
    assert.equal(signed.pathname, '/_objects/game/1.2.0/Quorvalix-1.2.0.zip');
    assert.deepEqual([...signed.searchParams.keys()].sort(), ['expires', 'signature']);
    assert.equal((await getOnce(signed.href)).bytes.length, size);

    const other = new URL((await getOnce((await gameAsset('1.1.0')).browser_download_url)).headers.location);
    const withQuery = (query) => `${signed.origin}${signed.pathname}${query}`;
    const expires = signed.searchParams.get('expires');
    const signature = signed.searchParams.get('signature');
    const flipped = `${signature.slice(0, -1)}${signature.endsWith('0') ? '1' : '0'}`;
    const refused = {
      'no signature': withQuery(''),
      'no expiry': withQuery(`?signature=${signature}`),
      'a signature one digit off': withQuery(`?expires=${expires}&signature=${flipped}`),
      'an expiry moved later': withQuery(`?expires=${Number(expires) + 60_000}&signature=${signature}`),
      "another object's signature": withQuery(other.search),
    };
    service.resetCounts();
    for (const [name, address] of Object.entries(refused)) {
      const answer = await getOnce(address, { Range: 'bytes=0-99' });
      assert.equal(answer.status, 403, name);
      assert.match(answer.headers['content-type'], /xml/, name);
      assert.doesNotMatch(answer.headers['content-range'] ?? '', /./, name);
    }
    assert.deepEqual(service.state().bytesSent, {}, 'a refused request sends nothing of the asset');

    // Off: plain object addresses, as before, served without a query.
    try {
      assert.equal((await control({ signedUrls: false })).body.signedUrls, false);
      const plain = await getOnce(url);
      assert.equal(plain.headers.location, `${service.url}/_objects/game/1.2.0/Quorvalix-1.2.0.zip`);
      assert.equal((await getOnce(plain.headers.location)).status, 200);
    } finally {
      await control({ signedUrls: true });
    }
  });

  test('a signed address expires; the asset address then gives a fresh one', async () => {
    const { browser_download_url: url } = await gameAsset('1.2.0');
    try {
      assert.equal((await control({ signedUrlSeconds: 1 })).status, 200);
      const first = (await getOnce(url)).headers.location;
      assert.equal((await getOnce(first, { Range: 'bytes=0-9' })).status, 206);
      await sleep(Number(new URL(first).searchParams.get('expires')) - Date.now() + 50);
      const expired = await getOnce(first, { Range: 'bytes=0-9' });
      assert.equal(expired.status, 403);
      assert.match(String(expired.bytes), /expired/);

      const again = (await getOnce(url)).headers.location;
      assert.notEqual(again, first);
      const fresh = await getOnce(again, { Range: 'bytes=0-9' });
      assert.equal(fresh.status, 206);
      assert.equal(fresh.bytes.length, 10);
      for (const refused of [0, -1, 'soon']) assert.equal((await control({ signedUrlSeconds: refused })).status, 400, String(refused));
    } finally {
      await control({ signedUrlSeconds: 300 });
    }
  });
});

describe('ranges as the real host answers them', () => {
  test('one range gets 206 with its exact Content-Range; several, or a malformed one, the whole file; past the end 416', async () => {
    const { browser_download_url: url, size } = await gameAsset('1.2.0');
    const whole = await rawGet(url);
    assert.equal(whole.status, 200);
    assert.equal(whole.bytes.length, size);
    assert.equal(whole.headers['accept-ranges'], 'bytes');
    assert.match(whole.headers.etag, /^"[0-9a-f]+"$/);
    assert.ok(Date.parse(whole.headers['last-modified']) > 0);

    const cases = [
      // [Range, status, first byte, last byte]
      ['bytes=0-0', 206, 0, 0],
      ['bytes=10-4105', 206, 10, 4105],
      ['bytes=1000-', 206, 1000, size - 1],
      [`bytes=${size - 1}-`, 206, size - 1, size - 1],
      [`bytes=${size - 10}-${size + 1000}`, 206, size - 10, size - 1],
      ['bytes=-100', 206, size - 100, size - 1],
      [`bytes=-${size + 50}`, 206, 0, size - 1],
      ['bytes=0-1,5-9', 200],
      ['bytes=0-99, 200-299', 200],
      ['bytes=9-5', 200],
      ['items=0-9', 200],
      ['bytes=-', 200],
      [`bytes=${size}-`, 416],
      [`bytes=${size + 5}-${size + 10}`, 416],
      ['bytes=-0', 416],
    ];
    for (const [range, status, first, last] of cases) {
      const answer = await rawGet(url, { Range: range });
      assert.equal(answer.status, status, range);
      assert.equal(answer.headers['accept-ranges'], 'bytes', range);
      assert.equal(answer.headers.etag, whole.headers.etag, range);
      assert.equal(answer.headers['last-modified'], whole.headers['last-modified'], range);
      if (status === 416) {
        assert.equal(answer.headers['content-range'], `bytes */${size}`, range);
        continue;
      }
      const expected = status === 206 ? whole.bytes.subarray(first, last + 1) : whole.bytes;
      assert.equal(answer.headers['content-range'], status === 206 ? `bytes ${first}-${last}/${size}` : undefined, range);
      assert.equal(Number(answer.headers['content-length']), expected.length, range);
      assert.ok(answer.bytes.equals(expected), range);
    }
  });

  test('a cut meets only a range that crosses its byte; with Range ignored every answer is whole', async () => {
    const { browser_download_url: url, size } = await gameAsset('1.2.0');
    const whole = (await rawGet(url)).bytes;
    const at = 100_000;
    const cases = [
      // [Range, status, bytes received, broken]
      [`bytes=0-${at - 1}`, 206, at, false],
      [`bytes=${at - 100}-${at + 100}`, 206, 100, true],
      [`bytes=${at}-${at + 99}`, 206, 100, false],
      ['bytes=-10', 206, 10, false],
      ['bytes=0-1,5-9', 200, at, true],
    ];
    try {
      service.setFault('game', 'cut', undefined, at);
      for (const [range, status, received, broken] of cases) {
        const answer = await rawGet(url, { Range: range });
        assert.deepEqual([answer.status, answer.bytes.length, answer.broken], [status, received, broken], range);
        const from = answer.headers['content-range'] ? Number(/bytes (\d+)-/.exec(answer.headers['content-range'])[1]) : 0;
        assert.ok(answer.bytes.equals(whole.subarray(from, from + received)), range);
      }
      service.setFault('game', null);
      service.setIgnoreRange(true);
      for (const range of ['bytes=10-19', 'bytes=-10', `bytes=${size}-`]) {
        const answer = await rawGet(url, { Range: range });
        assert.deepEqual([answer.status, answer.headers['content-range'], answer.bytes.length], [200, undefined, size], range);
      }
    } finally {
      service.setFault('game', null);
      service.setIgnoreRange(false);
    }
  });
});

describe('gzip, replaced assets and counted bytes', () => {
  test('game archives are gzipped whole to clients that accept it, or to every client when "always"', async () => {
    const { browser_download_url: url, size } = await gameAsset('1.2.0');
    const whole = (await rawGet(url)).bytes;
    const cases = [
      // [gzipAssets, Accept-Encoding, gzipped]
      [false, 'gzip', false],
      [true, 'gzip, deflate', true],
      [true, 'br;q=1.0, gzip;q=0.8', true],
      [true, '*', true],
      [true, 'identity', false],
      [true, undefined, false],
      [true, 'gzip;q=0, identity', false],
      ['always', 'identity', true],
      ['always', undefined, true],
    ];
    try {
      for (const [mode, acceptEncoding, gzipped] of cases) {
        const name = `${mode} / ${acceptEncoding}`;
        assert.equal((await control({ gzipAssets: mode })).body.gzipAssets, mode);
        const headers = { Range: 'bytes=0-99', ...(acceptEncoding && { 'Accept-Encoding': acceptEncoding }) };
        const answer = await rawGet(url, headers);
        if (gzipped) {
          // Whole and 200 despite the Range, with no length: compressed as it goes.
          assert.deepEqual([answer.status, answer.headers['content-encoding'], answer.headers['content-range'],
            answer.headers['content-length']], [200, 'gzip', undefined, undefined], name);
          assert.ok(zlib.gunzipSync(answer.bytes).equals(whole), name);
        } else {
          assert.deepEqual([answer.status, answer.headers['content-encoding'], answer.bytes.length], [206, undefined, 100], name);
          assert.ok(answer.bytes.equals(whole.subarray(0, 100)), name);
        }
        if (mode) assert.equal(answer.headers.vary, 'Accept-Encoding', name);
      }
      // Only the game archives: the launcher's assets are sent as they are.
      const [current] = (await releases(LAUNCHER)).body;
      const launcher = await rawGet(current.assets.find((asset) => asset.name.endsWith('x86_64')).browser_download_url,
        { 'Accept-Encoding': 'gzip' });
      assert.deepEqual([launcher.headers['content-encoding'], String(launcher.bytes)], [undefined, 'the current launcher']);
      assert.equal((await control({ gzipAssets: 'sometimes' })).status, 400);
    } finally {
      await control({ gzipAssets: false });
    }
    assert.equal(size, whole.length);
  });

  test('a replaced asset keeps its bytes and digest under a new ETag and a later Last-Modified', async () => {
    const validators = async (address) => {
      const answer = await rawGet(address, { Range: 'bytes=0-63' });
      return { etag: answer.headers.etag, modified: Date.parse(answer.headers['last-modified']), bytes: answer.bytes };
    };
    const assets = await Promise.all(['1.0.0', '1.1.0', '1.2.0'].map((version) => gameAsset(version)));
    const [current] = (await releases(LAUNCHER)).body;
    const launcherUrl = current.assets.find((asset) => asset.name.endsWith('x86_64')).browser_download_url;
    const before = await Promise.all(assets.map((asset) => validators(asset.browser_download_url)));
    const launcherBefore = await validators(launcherUrl);

    assert.equal((await control({ replaceAsset: 'game' })).status, 200);
    const after = await Promise.all(assets.map((asset) => validators(asset.browser_download_url)));
    for (const [i, asset] of assets.entries()) {
      assert.notEqual(after[i].etag, before[i].etag, asset.name);
      assert.ok(after[i].modified > before[i].modified, asset.name);
      assert.ok(after[i].bytes.equals(before[i].bytes), asset.name);
    }
    assert.deepEqual((await Promise.all(['1.0.0', '1.1.0', '1.2.0'].map((version) => gameAsset(version))))
      .map((asset) => asset.digest), assets.map((asset) => asset.digest));
    assert.deepEqual(await validators(launcherUrl), launcherBefore);

    // One asset by name: only it changes.
    await control({ replaceAsset: 'game/1.1.0/Quorvalix-1.1.0.zip' });
    const one = await Promise.all(assets.map((asset) => validators(asset.browser_download_url)));
    assert.deepEqual(one.map((v, i) => v.etag !== after[i].etag), [false, true, false]);
    assert.equal((await control({ replaceAsset: 'game/9.9.9' })).status, 400);
  });

  test('the bytes of every asset are counted with their requests and ranges, and any Authorization', async () => {
    const { browser_download_url: url, size } = await gameAsset('1.1.0');
    await control({ resetCounts: true });
    await rawGet(url);
    await rawGet(url, { Range: 'bytes=0-99' });
    await rawGet(url, { Range: 'bytes=-22' });
    await rawGet(url, { Range: `bytes=${size}-` }); // 416: a request, no bytes of the asset
    try {
      service.setFault('game', 'cut', undefined, 5000);
      await rawGet(url, { Range: 'bytes=1000-' });
    } finally {
      service.setFault('game', null);
    }
    await rawGet((await gameAsset('1.2.0')).browser_download_url, { Range: 'bytes=0-0', Authorization: 'token secret' });

    const { body } = await control({});
    assert.deepEqual(body.bytesSent, {
      'game/1.1.0/Quorvalix-1.1.0.zip': {
        bytes: size + 100 + 22 + 4000,
        requests: 5,
        ranges: ['bytes=0-99', 'bytes=-22', `bytes=${size}-`, 'bytes=1000-'],
      },
      'game/1.2.0/Quorvalix-1.2.0.zip': { bytes: 1, requests: 1, ranges: ['bytes=0-0'] },
    });
    assert.equal(body.objectRequestsWithAuthorization, 1);
    const reset = (await control({ resetCounts: true })).body;
    assert.deepEqual([reset.bytesSent, reset.objectRequestsWithAuthorization], [{}, 0]);
  });
});

/**
 * The central directory of the zip at `url`, read as a client that fetches only it: the end
 * record through a suffix range, then the directory through one range. name → { crc, size, method }.
 */
async function centralDirectory(url) {
  const end = await rawGet(url, { Range: 'bytes=-22' });
  assert.equal(end.status, 206);
  assert.equal(end.bytes.readUInt32LE(0), 0x06054b50, 'an end record without a comment');
  const count = end.bytes.readUInt16LE(10);
  const length = end.bytes.readUInt32LE(12);
  const offset = end.bytes.readUInt32LE(16);
  const { status, bytes } = await rawGet(url, { Range: `bytes=${offset}-${offset + length - 1}` });
  assert.equal(status, 206);
  const entries = new Map();
  for (let at = 0, i = 0; i < count; i++) {
    const nameLength = bytes.readUInt16LE(at + 28);
    entries.set(bytes.toString('utf8', at + 46, at + 46 + nameLength), {
      crc: bytes.readUInt32LE(at + 16), size: bytes.readUInt32LE(at + 24), method: bytes.readUInt16LE(at + 10),
    });
    at += 46 + nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
  }
  return entries;
}

/** What changed from one archive's directory to the next: added, removed and changed names, sorted. */
function difference(older, newer) {
  const same = (a, b) => a.crc === b.crc && a.size === b.size;
  return {
    added: [...newer.keys()].filter((name) => !older.has(name)).sort(),
    removed: [...older.keys()].filter((name) => !newer.has(name)).sort(),
    changed: [...newer.keys()].filter((name) => older.has(name) && !same(older.get(name), newer.get(name))).sort(),
  };
}

describe('throttle', () => {
  test('one budget holds all downloads together to the rate, at 100 Mbit/s too', async () => {
    const assets = await Promise.all(['1.1.0', '1.2.0'].map((version) => gameAsset(version)));
    const total = assets.reduce((sum, asset) => sum + asset.size, 0);
    const rate = 12_500_000;
    service.setThrottle(rate);
    try {
      const started = performance.now();
      const answers = await Promise.all(assets.map((asset) => rawGet(asset.browser_download_url)));
      const seconds = (performance.now() - started) / 1000;
      assert.deepEqual(answers.map((answer) => answer.bytes.length), assets.map((asset) => asset.size));
      // Each download alone at the rate would take half the time; a coarse timer, much longer.
      const expected = total / rate;
      assert.ok(seconds >= expected * 0.95 && seconds <= expected * 1.3, `${seconds.toFixed(3)} s, expected ${expected.toFixed(3)} s`);
    } finally {
      service.setThrottle(0);
    }
  });
});

describe('host switches on the command line', () => {
  test('--unsigned-urls, --signed-url-seconds and --gzip-assets set the switches; a value they do not take is refused', async () => {
    const started = startCommandLine('host-switches', ['--unsigned-urls', '--signed-url-seconds=2.5', '--gzip-assets=always']);
    try {
      const { body } = await control({}, await started.listening);
      assert.deepEqual([body.signedUrls, body.signedUrlSeconds, body.gzipAssets], [false, 2.5, 'always']);
    } finally {
      started.child.kill('SIGTERM');
    }
    assert.equal(await started.ended, 0);
    for (const [argument, code, message] of [
      ['--gzip-assets=sometimes', 2, /unknown option --gzip-assets=sometimes/],
      ['--signed-url-seconds=0', 1, /signedUrlSeconds must be a number of seconds above 0/],
    ]) {
      const refused = startCommandLine('host-switches', [argument]);
      assert.equal(await refused.ended, code, argument);
      assert.match(refused.output(), message, argument);
    }
  });
});

describe('what consecutive game releases share', () => {
  test('each release changes a few files of the one before: texts, the renamed region map and ten sprites', async () => {
    const versions = ['1.0.0', '1.1.0', '1.2.0'];
    const assets = await Promise.all(versions.map((version) => gameAsset(version)));
    const directories = await Promise.all(assets.map((asset) => centralDirectory(asset.browser_download_url)));
    for (let i = 1; i < versions.length; i++) {
      const { added, removed, changed } = difference(directories[i - 1], directories[i]);
      const step = `${versions[i - 1]} → ${versions[i]}`;
      assert.deepEqual(added, [`Data/maps/region-${i + 1}.map`], step);
      assert.deepEqual(removed, [`Data/maps/region-${i}.map`], step);
      const sprites = changed.filter((name) => /^Data\/sprites\/\d\d\/sprite-\d{4}\.txt$/.test(name));
      assert.equal(sprites.length, 10, step);
      assert.deepEqual(changed.filter((name) => !sprites.includes(name)), ['Data/readme.txt', 'Data/release.txt'], step);
    }
    for (const [i, directory] of directories.entries()) {
      // Still many small files to unpack, and an archive worth a progress bar.
      assert.ok(directory.size > 3000, versions[i]);
      assert.ok(assets[i].size > 2_500_000, `${versions[i]}: ${assets[i].size} bytes`);
    }
  });
});

describe('the large pair for the bench', () => {
  // The bench's generator at a small size: 200 data files in about 2 MB.
  const startLarge = (cache, entries = 200, options = {}) => startReleaseService(
    { ...config, workFolder: path.join(work, 'large-service') },
    { log: null, presenceIntervalMs: 60_000, largeGame: true, largeGameFolder: path.join(work, cache),
      largeGameBytes: 2_000_000, largeGameEntries: entries, ...options });
  const sha256 = (bytes) => `sha256:${crypto.createHash('sha256').update(bytes).digest('hex')}`;
  const tags = async (url) => (await (await fetch(`${url}/repos/${GAME}/releases`, { headers: { Connection: 'close' } }))
    .json()).map((release) => release.tag_name);

  test('2.0.0 and 2.1.0 replace the demo releases and differ in 5 % of their data files', async () => {
    const large = await startLarge('cache');
    try {
      assert.deepEqual(await tags(large.url), ['v2.1.0', 'v2.0.0']);
      const [newer, older] = await Promise.all(['2.1.0', '2.0.0'].map(async (version) => {
        const asset = await gameAsset(version, large.url);
        const bytes = (await rawGet(asset.browser_download_url)).bytes;
        assert.equal(sha256(bytes), asset.digest, `${version}: the digest kept with the build`);
        return { asset, directory: await centralDirectory(asset.browser_download_url), entries: unzip(bytes) };
      }));
      const data = [...older.directory.keys()].filter((name) => name.startsWith('Data/content/'));
      assert.equal(data.length, 200);
      assert.deepEqual([...older.directory.keys()].filter((name) => !data.includes(name)),
        ['Quorvalix.exe', 'Data/', 'Data/release.txt', 'Saves/']);
      assert.ok(older.entries.get('Quorvalix.exe').equals(ELF_GAME));
      const { added, removed, changed } = difference(older.directory, newer.directory);
      assert.deepEqual([added, removed], [[], []]);
      assert.equal(changed.filter((name) => name !== 'Data/release.txt').length, 10);
      assert.ok(changed.includes('Data/release.txt'));
      // Mostly incompressible: most data files are stored, and stored is what they weigh.
      const stored = data.filter((name) => older.directory.get(name).method === 0);
      assert.ok(stored.length >= 0.8 * data.length, `${stored.length} of ${data.length} stored`);
      const storedBytes = stored.reduce((sum, name) => sum + older.directory.get(name).size, 0);
      assert.ok(storedBytes > 0.8 * 2_000_000, `${storedBytes} bytes stored`);
      assert.ok(new Set(data.map((name) => older.directory.get(name).size)).size > 150, 'sizes of all kinds');

      // Switched off and on while it runs: the demo releases, then the pair again.
      assert.equal((await control({ largeGame: false }, large.url)).body.gameReleases, 3);
      assert.equal((await gameAsset('1.2.0', large.url)).name, 'Quorvalix-1.2.0.zip');
      assert.equal((await rawGet((await gameAsset('1.2.0', large.url)).browser_download_url)).status, 200);
      assert.equal((await control({ largeGame: true, gameReleases: 1 }, large.url)).body.largeGame, true);
      assert.deepEqual(await tags(large.url), ['v2.0.0']);
    } finally {
      await large.stop();
    }
  });

  test('the pair is built once per content and found again at the next start; another size replaces it', async () => {
    const archiveFiles = (cache) => fs.readdirSync(path.join(work, cache)).flatMap((folder) =>
      ['2.0.0', '2.1.0'].map((version) => path.join(work, cache, folder, version, `Quorvalix-${version}.zip`)));
    const digests = async (service) => Promise.all(['2.0.0', '2.1.0'].map(async (version) => (await gameAsset(version, service.url)).digest));

    const first = await startLarge('reused');
    const built = await digests(first);
    await first.stop();
    const [file] = archiveFiles('reused');
    const { mtimeMs, ino } = fs.statSync(file);

    const second = await startLarge('reused');
    try {
      assert.deepEqual(await digests(second), built);
      assert.deepEqual([fs.statSync(file).mtimeMs, fs.statSync(file).ino], [mtimeMs, ino], 'found, not built again');
    } finally {
      await second.stop();
    }

    // The same content from scratch elsewhere is the same bytes: the generator is deterministic.
    const elsewhere = await startLarge('elsewhere');
    try {
      assert.deepEqual(await digests(elsewhere), built);
    } finally {
      await elsewhere.stop();
    }

    // Another size is other content: its build takes the place of the old one (some 600 MB at full size).
    const smaller = await startLarge('reused', 100);
    await smaller.stop();
    assert.equal(fs.existsSync(file), false);
    assert.equal(archiveFiles('reused').length, 2);
  });
});
