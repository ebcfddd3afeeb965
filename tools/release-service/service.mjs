// The local release service: on one loopback port it answers what the launcher asks of the real
// services.
//   GET /repos/<owner>/<name>/releases        the release list of the game or launcher repository,
//                                             shaped as the REST API answers it, newest first
//   GET /<owner>/<name>/releases/download/<tag>/<file>
//                                             an asset; redirected to /_objects/... as the real
//                                             service does, which sends it with Content-Length
//   WS  /api/v1/ws/presence                   pushes {"onlinePlayers": n} on connect and now and then
//   POST /_service/control                    switches for tests (JSON, see control() below)
// Faults on purpose (per asset kind: "game", "launcher", "signature", or "all"): "404", "cut" (the
// connection is dropped when the answer reaches byte `at` of the file, half way unless told) and
// "slow" (the answer starts after slowMs). Throttling slows every asset download to a number of
// bytes per second, so that progress can be seen.
// The release lists can fail too ("releasesError": a status and a body, such as a proxy's error
// page), and the newest game release's notes can be replaced ("gameNotes"), for clients that must
// show what the feed sends without trusting it.
// The game archives hold the Linux demo game unless the Windows one is asked for ("gamePlatform").
// Assets honour "Range: bytes=N-" (206) unless ignoreRange is on; a request resumed past the cut
// is not cut again. Release lists carry each asset's "sha256:<hex>" digest (digests: "right",
// "wrong" or "none") and an ETag, and answer 304 to a matching If-None-Match.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import {
  GAME_ARCHIVE, GAME_RELEASES, LAUNCHER_EDITIONS, buildAssets, buildGameArchives, gameProgramFor, launcherReleases,
} from './catalogue.mjs';

// The front end's packages provide the WebSocket server.
const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { WebSocketServer } = require('ws');

const PRESENCE_PATH = '/api/v1/ws/presence';
const CHUNK = 16 * 1024;

/**
 * config: the build's release-service.json (port, repositories, program paths, key); options:
 *   port, host               where to listen (default: config.port on 127.0.0.1)
 *   gameReleases             how many of the game releases are published (default: all), oldest first
 *   offerLauncherUpdate      publish the newer signed launcher (default false)
 *   throttle                 bytes per second for asset downloads (0: as fast as possible)
 *   ignoreRange              answer every asset request with the whole file (default false)
 *   digests                  "right" (default), "wrong" or "none": the assets' digest members
 *   gamePlatform             "linux" (default) or "windows": which demo game the archives hold
 *   onlinePlayers            the first count; presenceIntervalMs how often it is pushed
 *   presenceWalk             let the count wander a little at each push (default true)
 *   log                      function taking one line, or null
 */
export async function startReleaseService(config, options = {}) {
  const service = new ReleaseService(config, options);
  await service.prepare();
  await service.start();
  return service;
}

class ReleaseService {
  constructor(config, options) {
    this.config = config;
    this.host = options.host ?? '127.0.0.1';
    this.port = options.port ?? config.port;
    this.gameReleases = options.gameReleases ?? GAME_RELEASES.length;
    this.launcherUpdate = Boolean(options.offerLauncherUpdate);
    this.throttle = options.throttle ?? 0;
    this.onlinePlayers = options.onlinePlayers ?? 42;
    this.presenceIntervalMs = options.presenceIntervalMs ?? 5000;
    this.presenceWalk = options.presenceWalk ?? true;
    this.log = options.log === undefined ? (line) => console.log(line) : options.log;
    this.faults = new Map(); // asset kind → { kind, slowMs, at }
    this.releasesError = null; // { status, body } answered for the release lists instead
    this.gameNotes = null; // the newest game release's notes instead of the catalogue's
    this.tampered = false;
    this.ignoreRange = Boolean(options.ignoreRange);
    this.digests = 'right';
    this.setDigests(options.digests ?? 'right');
    this.requests = []; // every request's method and path, for tests
    this.gamePlatform = options.gamePlatform ?? 'linux';
    this.gameArchives = new Map(); // platform → (version → archive file), each built once
    this.files = new Map();
    this.sums = new Map(); // file path → sha-256 hex, for the assets' digests
    this.server = null;
    this.sockets = new Set();
    this.presence = null;
    this.timer = null;
  }

  get url() {
    return `http://${this.host}:${this.port}`;
  }

  async prepare() {
    this.files = await buildAssets(this.config, this.assetFolder(), this.gamePlatform);
    const archives = new Map();
    for (const { version } of GAME_RELEASES) archives.set(version, this.files.get(`game/${version}`));
    this.gameArchives.set(this.gamePlatform, archives);
  }

  assetFolder() {
    return path.join(this.config.workFolder, 'assets');
  }

  async start() {
    if (this.server) return;
    this.server = http.createServer((request, response) => this.answer(request, response));
    this.server.on('connection', (socket) => {
      this.sockets.add(socket);
      socket.on('close', () => this.sockets.delete(socket));
    });
    this.presence = new WebSocketServer({ noServer: true });
    this.presence.on('connection', (socket) => {
      socket.send(JSON.stringify({ onlinePlayers: this.onlinePlayers }));
    });
    this.server.on('upgrade', (request, socket, head) => {
      if (new URL(request.url, this.url).pathname !== PRESENCE_PATH) {
        socket.destroy();
        return;
      }
      this.presence.handleUpgrade(request, socket, head, (ws) => this.presence.emit('connection', ws));
    });
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(this.port, this.host, () => {
        this.server.off('error', reject);
        resolve();
      });
    });
    this.port = this.server.address().port;
    this.timer = setInterval(() => this.pushPresence(), this.presenceIntervalMs);
    this.timer.unref();
  }

  /** Ends every connection, the presence sockets included, and stops listening. */
  async stop() {
    if (!this.server) return;
    clearInterval(this.timer);
    for (const client of this.presence.clients) client.terminate();
    this.presence.close();
    const server = this.server;
    this.server = null;
    const closed = new Promise((resolve) => server.close(resolve));
    for (const socket of this.sockets) socket.destroy();
    await closed;
  }

  // Switches -------------------------------------------------------------------------------

  setGameReleases(count) {
    this.gameReleases = Math.max(0, Math.min(GAME_RELEASES.length, count));
  }

  offerLauncherUpdate(on) {
    this.launcherUpdate = Boolean(on);
  }

  /**
   * kind: "404" | "cut" | "slow" | null (no fault) for assets of `asset`; `at` is the byte of the
   * file where a cut happens (default: half the file).
   */
  setFault(asset, kind, slowMs = 15000, at = null) {
    if (kind) this.faults.set(asset, { kind, slowMs, at });
    else this.faults.delete(asset);
  }

  /** On: every asset request gets the whole file (200), whatever Range it asks for. */
  setIgnoreRange(on) {
    this.ignoreRange = Boolean(on);
  }

  /**
   * "linux" or "windows": the game archives then hold that platform's demo game as Quorvalix.exe.
   * A platform's archives are built on its first use (well under a second) and kept, so switching
   * back and forth is immediate; downloads already under way keep the bytes they started with.
   */
  setGamePlatform(platform) {
    if (!this.gameArchives.has(platform)) {
      const program = gameProgramFor(this.config, platform);
      this.gameArchives.set(platform, buildGameArchives(program, path.join(this.assetFolder(), 'game', platform)));
    }
    for (const [version, file] of this.gameArchives.get(platform)) this.files.set(`game/${version}`, file);
    this.gamePlatform = platform;
  }

  /** "right", "wrong" (the digest of other bytes) or "none" (no digest member). */
  setDigests(mode) {
    if (!['right', 'wrong', 'none'].includes(mode)) throw new Error(`unknown digests mode ${mode}`);
    this.digests = mode;
  }

  /** status and body (text/html) the release lists answer with instead; null: the lists. */
  setReleasesError(error) {
    if (error == null) {
      this.releasesError = null;
      return;
    }
    const status = Number(error.status ?? 500);
    if (!Number.isInteger(status) || status < 400 || status > 599) throw new Error(`not an error status: ${error.status}`);
    this.releasesError = { status, body: String(error.body ?? '') };
  }

  /** Text for the notes of the newest published game release; null: the catalogue's own. */
  setGameNotes(text) {
    this.gameNotes = text == null ? null : String(text);
  }

  tamperSignature(on) {
    this.tampered = Boolean(on);
  }

  setThrottle(bytesPerSecond) {
    this.throttle = Math.max(0, Number(bytesPerSecond) || 0);
  }

  setOnlinePlayers(count) {
    this.onlinePlayers = count;
    this.pushPresence(false);
  }

  /** The switches as one JSON object, as POST /_service/control takes them. */
  control(changes) {
    if (!changes || typeof changes !== 'object' || Array.isArray(changes)) {
      throw new Error('expected a JSON object of switches');
    }
    if ('gameReleases' in changes) this.setGameReleases(Number(changes.gameReleases));
    if ('offerLauncherUpdate' in changes) this.offerLauncherUpdate(changes.offerLauncherUpdate);
    if ('tamperSignature' in changes) this.tamperSignature(changes.tamperSignature);
    if ('throttle' in changes) this.setThrottle(changes.throttle);
    if ('onlinePlayers' in changes) this.setOnlinePlayers(Number(changes.onlinePlayers));
    if ('presenceWalk' in changes) this.presenceWalk = Boolean(changes.presenceWalk);
    if ('ignoreRange' in changes) this.setIgnoreRange(changes.ignoreRange);
    if ('digests' in changes) this.setDigests(changes.digests);
    if ('gamePlatform' in changes) this.setGamePlatform(changes.gamePlatform);
    if ('releasesError' in changes) this.setReleasesError(changes.releasesError);
    if ('gameNotes' in changes) this.setGameNotes(changes.gameNotes);
    if ('fault' in changes) {
      const { asset = 'all', kind = null, slowMs, at } = changes.fault ?? {};
      this.setFault(asset, kind, slowMs, at ?? null);
    }
    if (changes.clearFaults) {
      this.faults.clear();
      this.releasesError = null;
    }
    return this.state();
  }

  state() {
    return {
      gameReleases: this.gameReleases,
      offerLauncherUpdate: this.launcherUpdate,
      tamperSignature: this.tampered,
      ignoreRange: this.ignoreRange,
      digests: this.digests,
      gamePlatform: this.gamePlatform,
      throttle: this.throttle,
      onlinePlayers: this.onlinePlayers,
      faults: Object.fromEntries(this.faults),
      releasesError: this.releasesError && { status: this.releasesError.status, bodyBytes: Buffer.byteLength(this.releasesError.body) },
      gameNotes: this.gameNotes,
    };
  }

  // Presence -------------------------------------------------------------------------------

  pushPresence(walk = this.presenceWalk) {
    if (!this.presence) return;
    if (walk) this.onlinePlayers = Math.max(0, this.onlinePlayers + Math.round(Math.random() * 6 - 3));
    const message = JSON.stringify({ onlinePlayers: this.onlinePlayers });
    for (const client of this.presence.clients) if (client.readyState === 1) client.send(message);
  }

  // HTTP -----------------------------------------------------------------------------------

  answer(request, response) {
    const { pathname } = new URL(request.url, this.url);
    this.requests.push(`${request.method} ${pathname}`);
    this.log?.(`${request.method} ${pathname}`);
    const releases = pathname.match(/^\/repos\/([^/]+\/[^/]+)\/releases\/?$/);
    const download = pathname.match(/^\/([^/]+\/[^/]+)\/releases\/download\/([^/]+)\/([^/]+)$/);
    const object = pathname.match(/^\/_objects\/(game|launcher)\/([^/]+)\/([^/]+)$/);
    if (request.method === 'POST' && pathname === '/_service/control') return this.answerControl(request, response);
    if (request.method !== 'GET' && request.method !== 'HEAD') return this.json(response, 405, { message: 'Method Not Allowed' });
    if (releases) return this.answerReleases(releases[1], request, response);
    if (download) return this.redirectDownload(download[1], download[2], download[3], response);
    if (object) return this.sendAsset(object[1], object[2], decodeURIComponent(object[3]), request, response);
    return this.json(response, 404, { message: 'Not Found', documentation_url: `${this.url}/` });
  }

  json(response, status, value) {
    const body = JSON.stringify(value, null, 2);
    response.writeHead(status, {
      'Content-Type': 'application/json; charset=utf-8',
      'Content-Length': Buffer.byteLength(body),
    });
    response.end(body);
  }

  answerControl(request, response) {
    let text = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => (text += chunk));
    request.on('end', () => {
      try {
        this.json(response, 200, this.control(JSON.parse(text || '{}')));
      } catch (error) {
        this.json(response, 400, { message: error.message });
      }
    });
  }

  kindOfRepo(repo) {
    if (repo === this.config.gameRepo) return 'game';
    if (repo === this.config.launcherRepo) return 'launcher';
    return null;
  }

  publishedGameReleases() {
    return GAME_RELEASES.slice(0, this.gameReleases);
  }

  publishedLauncherReleases() {
    return launcherReleases(this.config.launcherVersion, this.config.nextLauncherVersion)
      .filter((release) => !release.next || (this.launcherUpdate && this.files.has(`launcher/${release.version}/linux`)));
  }

  answerReleases(repo, request, response) {
    const kind = this.kindOfRepo(repo);
    if (!kind) return this.json(response, 404, { message: 'Not Found' });
    if (this.releasesError) {
      const { status, body } = this.releasesError;
      response.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': Buffer.byteLength(body) });
      return response.end(body);
    }
    const list = kind === 'game' ? this.publishedGameReleases() : this.publishedLauncherReleases();
    const newestGame = list.length - 1;
    const base = this.url;
    const shaped = list.map((release, index) => {
      const tag = `v${release.version}`;
      const assets = [];
      if (kind === 'game') {
        assets.push(this.assetRecord(repo, tag, GAME_ARCHIVE(release.version), `game/${release.version}`, 'application/zip'));
      } else {
        // Older launcher releases carry the current build: only the newest one is ever installed.
        const build = this.files.has(`launcher/${release.version}/linux`) ? release.version : this.config.launcherVersion;
        for (const [edition, { asset, contentType }] of Object.entries(LAUNCHER_EDITIONS)) {
          const key = `launcher/${build}/${edition}`;
          if (this.files.has(key)) assets.push(this.assetRecord(repo, tag, asset, key, contentType));
          if (this.files.has(`${key}.sig`)) {
            assets.push(this.assetRecord(repo, tag, `${asset}.sig`, `${key}.sig`, 'text/plain'));
          }
        }
      }
      return {
        url: `${base}/repos/${repo}/releases/${1000 + index}`,
        html_url: `${base}/${repo}/releases/tag/${tag}`,
        id: (kind === 'game' ? 5000 : 6000) + index,
        tag_name: tag,
        target_commitish: 'main',
        name: release.name === '' ? null : release.name,
        draft: false,
        prerelease: false,
        created_at: release.published,
        published_at: release.published,
        assets,
        body: kind === 'game' && index === newestGame && this.gameNotes !== null ? this.gameNotes : release.body,
      };
    });
    const body = JSON.stringify(shaped.reverse(), null, 2);
    const etag = `"${crypto.createHash('sha256').update(body).digest('hex').slice(0, 32)}"`;
    if (request.headers['if-none-match'] === etag) {
      response.writeHead(304, { ETag: etag });
      return response.end();
    }
    response.writeHead(200, {
      'Content-Type': 'application/json; charset=utf-8',
      'Content-Length': Buffer.byteLength(body),
      ETag: etag,
    });
    response.end(body);
  }

  assetRecord(repo, tag, name, key, contentType) {
    const record = {
      name,
      label: null,
      content_type: contentType,
      state: 'uploaded',
      size: fs.statSync(this.files.get(key)).size,
      browser_download_url: `${this.url}/${repo}/releases/download/${tag}/${name}`,
    };
    if (this.digests !== 'none') record.digest = `sha256:${this.sha256Of(key, this.digests === 'wrong')}`;
    return record;
  }

  /**
   * The hex sha-256 of a published file (of other bytes when `wrong`); each computed once, by path,
   * since a key such as "game/1.2.0" names another file after a platform switch.
   */
  sha256Of(key, wrong) {
    const memo = `${this.files.get(key)}${wrong ? ' wrong' : ''}`;
    if (!this.sums.has(memo)) {
      const hash = crypto.createHash('sha256').update(fs.readFileSync(this.files.get(key)));
      if (wrong) hash.update('not these bytes');
      this.sums.set(memo, hash.digest('hex'));
    }
    return this.sums.get(memo);
  }

  redirectDownload(repo, tag, name, response) {
    const kind = this.kindOfRepo(repo);
    const version = tag.replace(/^v/, '');
    if (!kind) return this.json(response, 404, { message: 'Not Found' });
    response.writeHead(302, { Location: `/_objects/${kind}/${encodeURIComponent(version)}/${encodeURIComponent(name)}` });
    response.end();
  }

  async sendAsset(kind, version, name, request, response) {
    let key;
    let assetKind = kind;
    if (kind === 'game' && name === GAME_ARCHIVE(version)) key = `game/${version}`;
    for (const [edition, { asset }] of Object.entries(LAUNCHER_EDITIONS)) {
      if (kind !== 'launcher') break;
      if (name === asset) key = `launcher/${version}/${edition}`;
      if (name === `${asset}.sig`) {
        key = `launcher/${version}/${edition}.sig`;
        assetKind = 'signature';
      }
    }
    // Older launcher releases point at the current build (see answerReleases).
    if (kind === 'launcher' && key && !this.files.has(key)) {
      key = key.replace(`launcher/${version}/`, `launcher/${this.config.launcherVersion}/`);
    }
    if (!key || !this.files.has(key)) return this.json(response, 404, { message: 'Not Found' });

    const fault = this.faults.get(assetKind) ?? this.faults.get('all');
    if (fault?.kind === '404') return this.json(response, 404, { message: 'Not Found' });
    if (fault?.kind === 'slow') await sleep(fault.slowMs);

    let bytes = fs.readFileSync(this.files.get(key));
    if (assetKind === 'signature' && this.tampered) bytes = tamper(bytes);
    const from = this.ignoreRange ? 0 : rangeStart(request.headers.range, bytes.length);
    const headers = {
      'Content-Type': assetKind === 'signature' ? 'text/plain' : 'application/octet-stream',
      'Content-Length': bytes.length - from,
      'Content-Disposition': `attachment; filename=${name}`,
      'Accept-Ranges': 'bytes',
    };
    if (from > 0) headers['Content-Range'] = `bytes ${from}-${bytes.length - 1}/${bytes.length}`;
    response.writeHead(from > 0 ? 206 : 200, headers);
    if (request.method === 'HEAD') return response.end();
    const cutAt = fault?.at ?? Math.floor(bytes.length / 2);
    const stopAt = fault?.kind === 'cut' && from < cutAt ? Math.min(cutAt, bytes.length) : bytes.length;
    let flushed = Promise.resolve();
    for (let sent = from; sent < stopAt;) {
      if (response.destroyed) return;
      const end = Math.min(stopAt, sent + CHUNK);
      let writable = true;
      flushed = new Promise((resolve) => {
        writable = response.write(bytes.subarray(sent, end), resolve);
      });
      sent = end;
      if (this.throttle > 0) await sleep((CHUNK * 1000) / this.throttle);
      else if (!writable) await new Promise((resolve) => response.once('drain', resolve));
    }
    if (stopAt < bytes.length) {
      // The cut: fewer bytes than announced, then the connection goes once they are out.
      await flushed;
      response.socket?.destroy();
      return;
    }
    response.end();
  }
}

/** The signature with one bit of its first byte flipped: still Base64 of 64 bytes, never valid. */
function tamper(signatureText) {
  const raw = Buffer.from(signatureText.toString('utf8').trim(), 'base64');
  raw[0] ^= 0x01;
  return Buffer.from(`${raw.toString('base64')}\n`);
}

/** The first byte a "bytes=N-" Range asks for; 0 for none, another form or one out of reach. */
function rangeStart(range, length) {
  const match = /^bytes=(\d+)-$/.exec(range ?? '');
  const from = match ? Number(match[1]) : 0;
  return from < length ? from : 0;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
