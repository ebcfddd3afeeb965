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
// connection is dropped half way) and "slow" (the answer starts after slowMs). Throttling slows
// every asset download to a number of bytes per second, so that progress can be seen.
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { GAME_ARCHIVE, GAME_RELEASES, LAUNCHER_EDITIONS, buildAssets, launcherReleases } from './catalogue.mjs';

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
    this.faults = new Map(); // asset kind → { kind, slowMs }
    this.tampered = false;
    this.requests = []; // every request's method and path, for tests
    this.files = new Map();
    this.server = null;
    this.sockets = new Set();
    this.presence = null;
    this.timer = null;
  }

  get url() {
    return `http://${this.host}:${this.port}`;
  }

  async prepare() {
    const folder = path.join(this.config.workFolder, 'assets');
    this.files = await buildAssets(this.config, folder);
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

  /** kind: "404" | "cut" | "slow" | null (no fault) for assets of `asset`. */
  setFault(asset, kind, slowMs = 15000) {
    if (kind) this.faults.set(asset, { kind, slowMs });
    else this.faults.delete(asset);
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
    if ('fault' in changes) {
      const { asset = 'all', kind = null, slowMs } = changes.fault ?? {};
      this.setFault(asset, kind, slowMs);
    }
    if (changes.clearFaults) this.faults.clear();
    return this.state();
  }

  state() {
    return {
      gameReleases: this.gameReleases,
      offerLauncherUpdate: this.launcherUpdate,
      tamperSignature: this.tampered,
      throttle: this.throttle,
      onlinePlayers: this.onlinePlayers,
      faults: Object.fromEntries(this.faults),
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
    if (releases) return this.answerReleases(releases[1], response);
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

  answerReleases(repo, response) {
    const kind = this.kindOfRepo(repo);
    if (!kind) return this.json(response, 404, { message: 'Not Found' });
    const list = kind === 'game' ? this.publishedGameReleases() : this.publishedLauncherReleases();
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
        body: release.body,
      };
    });
    this.json(response, 200, shaped.reverse());
  }

  assetRecord(repo, tag, name, key, contentType) {
    return {
      name,
      label: null,
      content_type: contentType,
      state: 'uploaded',
      size: fs.statSync(this.files.get(key)).size,
      browser_download_url: `${this.url}/${repo}/releases/download/${tag}/${name}`,
    };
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
    response.writeHead(200, {
      'Content-Type': assetKind === 'signature' ? 'text/plain' : 'application/octet-stream',
      'Content-Length': bytes.length,
      'Content-Disposition': `attachment; filename=${name}`,
    });
    if (request.method === 'HEAD') return response.end();
    const stopAt = fault?.kind === 'cut' ? Math.floor(bytes.length / 2) : bytes.length;
    for (let sent = 0; sent < stopAt;) {
      if (response.destroyed) return;
      const end = Math.min(stopAt, sent + CHUNK);
      const writable = response.write(bytes.subarray(sent, end));
      sent = end;
      if (this.throttle > 0) await sleep((CHUNK * 1000) / this.throttle);
      else if (!writable) await new Promise((resolve) => response.once('drain', resolve));
    }
    if (stopAt < bytes.length) {
      response.socket?.destroy(); // the cut: fewer bytes than announced, then the connection goes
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

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
