// The local release service: on one loopback port it answers what the launcher asks of the real
// services, and no more kindly than they do.
//   GET /repos/<owner>/<name>/releases        the release list of the game or launcher repository,
//                                             shaped as the REST API answers it, newest first
//   GET /<owner>/<name>/releases/download/<tag>/<file>
//                                             an asset; redirected, as the real service does, to a
//                                             signed address under /_objects/... that expires
//                                             (signedUrlSeconds) and is refused (403) after, or
//                                             with a wrong or missing signature
//   WS  /api/v1/ws/presence                   pushes {"onlinePlayers": n} on connect and now and then
//   POST /_service/control                    switches for tests (JSON, see control() below)
// Assets answer one range per request as the real host: "bytes=a-b", "bytes=a-" and "bytes=-n" get
// 206 with the exact Content-Range, several ranges at once the whole file (200), a range past the
// end 416; every answer carries Accept-Ranges, an ETag and a Last-Modified, which change when an
// asset is re-published with the same bytes ("replaceAsset"). The game archives can be sent
// gzipped ("gzipAssets": to clients that accept it, whole and ignoring Range, or to every client,
// as a host that ignores Accept-Encoding). The body bytes sent for each asset are counted, with
// the requests and the Range headers they carried ("bytesSent"), as is any Authorization header
// sent to an object address, which the launcher must never send there.
// Faults on purpose (per asset kind: "game", "launcher", "signature", or "all"): "404", "cut" (the
// connection is dropped when the answer reaches byte `at` of the file, half way unless told) and
// "slow" (the answer starts after slowMs). Throttling holds all asset downloads together to a
// number of bytes per second, so that progress can be seen and transfers compared.
// The release lists can fail too ("releasesError": a status and a body, such as a proxy's error
// page), and the newest game release's notes can be replaced ("gameNotes"), for clients that must
// show what the feed sends without trusting it.
// The game archives hold the Linux demo game unless the Windows one is asked for ("gamePlatform");
// "largeGame" publishes instead the bench's pair of large releases (large-game.mjs). A request
// resumed past the cut is not cut again; ignoreRange answers every request whole. Release lists
// carry each asset's "sha256:<hex>" digest (digests: "right", "wrong" or "none") and an ETag, and
// answer 304 to a matching If-None-Match.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { Readable, pipeline } from 'node:stream';
import zlib from 'node:zlib';
import {
  GAME_ARCHIVE, GAME_RELEASES, LAUNCHER_EDITIONS, buildAssets, buildGameArchives, gameProgramFor, launcherReleases,
} from './catalogue.mjs';
import { LARGE_GAME_RELEASES, largeGameArchives } from './large-game.mjs';

// The front end's packages provide the WebSocket server.
const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { WebSocketServer } = require('ws');

const PRESENCE_PATH = '/api/v1/ws/presence';
const READ_SIZE = 64 * 1024;
// The Range headers kept per asset, most recent last: enough to see what an update asked for.
const RANGES_KEPT = 200;
const GZIP_MODES = [false, true, 'always'];

/**
 * config: the build's release-service.json (port, repositories, program paths, key); options:
 *   port, host               where to listen (default: config.port on 127.0.0.1)
 *   gameReleases             how many of the game releases are published (default: all), oldest first
 *   offerLauncherUpdate      publish the newer signed launcher (default false)
 *   throttle                 bytes per second for all asset downloads together (0: as fast as possible)
 *   ignoreRange              answer every asset request with the whole file (default false)
 *   signedUrls               redirect assets to signed, expiring addresses (default true); off: to
 *                            plain /_objects/... addresses, and any object address is served
 *   signedUrlSeconds         how long a signed address is good for (default 300)
 *   gzipAssets               false (default), true (game archives gzipped to clients that accept
 *                            gzip) or "always" (whatever the client accepts)
 *   digests                  "right" (default), "wrong" or "none": the assets' digest members
 *   gamePlatform             "linux" (default) or "windows": which demo game the archives hold
 *   largeGame                publish the large pair (2.0.0, 2.1.0) instead of the demo releases
 *   largeGameFolder          where the large pair is kept between starts (default:
 *                            release-service-cache beside the work folder, i.e. in the build tree)
 *   largeGameBytes, largeGameEntries   the large pair's size (tests make it small)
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
    this.gameReleases = options.gameReleases ?? Infinity; // made a count of the catalogue by prepare()
    this.launcherUpdate = Boolean(options.offerLauncherUpdate);
    this.pacer = new Pacer();
    this.setThrottle(options.throttle ?? 0);
    this.onlinePlayers = options.onlinePlayers ?? 42;
    this.presenceIntervalMs = options.presenceIntervalMs ?? 5000;
    this.presenceWalk = options.presenceWalk ?? true;
    this.log = options.log === undefined ? (line) => console.log(line) : options.log;
    this.faults = new Map(); // asset kind → { kind, slowMs, at }
    this.releasesError = null; // { status, body } answered for the release lists instead
    this.gameNotes = null; // the newest game release's notes instead of the catalogue's
    this.tampered = false;
    this.ignoreRange = Boolean(options.ignoreRange);
    this.signedUrls = Boolean(options.signedUrls ?? true);
    this.setSignedUrlSeconds(options.signedUrlSeconds ?? 300);
    this.secret = crypto.randomBytes(32); // signs object addresses; a new run's addresses are new
    this.setGzipAssets(options.gzipAssets ?? false);
    this.digests = 'right';
    this.setDigests(options.digests ?? 'right');
    this.requests = []; // every request's method and path, for tests
    this.gamePlatform = options.gamePlatform ?? 'linux';
    this.largeGame = Boolean(options.largeGame);
    this.largeGameFolder = options.largeGameFolder
      ?? path.join(path.dirname(config.workFolder), 'release-service-cache');
    this.largeGameSizes = Object.fromEntries(
      [['bytes', options.largeGameBytes], ['entries', options.largeGameEntries]].filter(([, value]) => value !== undefined));
    // "demo/<platform>" or "large/<platform>" → (version → archive file), each built once.
    this.gameArchives = new Map();
    this.building = new Map(); // the same ids → the large pair's build under way
    this.files = new Map();
    this.sums = new Map(); // file path → sha-256 hex, for the assets' digests
    this.publications = new Map(); // file path → { etag, lastModified (ms) }
    this.counts = new Map(); // "kind/version/file" → { bytes, requests, ranges }
    this.objectAuthorization = 0; // requests to an object address that carried Authorization
    this.server = null;
    this.sockets = new Set();
    this.presence = null;
    this.timer = null;
  }

  get url() {
    return `http://${this.host}:${this.port}`;
  }

  async prepare() {
    // A platform without a game is refused before anything is built.
    gameProgramFor(this.config, this.gamePlatform);
    this.files = await buildAssets(this.config, this.assetFolder(), this.largeGame ? null : this.gamePlatform);
    if (!this.largeGame) {
      const archives = new Map();
      for (const { version } of GAME_RELEASES) archives.set(version, this.files.get(`game/${version}`));
      this.gameArchives.set(`demo/${this.gamePlatform}`, archives);
    }
    await this.prepareGame(this.largeGame, this.gamePlatform);
    this.switchGame(this.largeGame, this.gamePlatform);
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

  gameCatalogue() {
    return this.largeGame ? LARGE_GAME_RELEASES : GAME_RELEASES;
  }

  setGameReleases(count) {
    this.gameReleases = Math.max(0, Math.min(this.gameCatalogue().length, count));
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

  setSignedUrlSeconds(seconds) {
    const value = Number(seconds);
    if (!(value > 0)) throw new Error(`signedUrlSeconds must be a number of seconds above 0, not ${seconds}`);
    this.signedUrlSeconds = value;
  }

  /** false, true (to clients that accept gzip) or "always" (to every client): see sendAsset. */
  setGzipAssets(mode) {
    if (!GZIP_MODES.includes(mode)) throw new Error(`gzipAssets must be false, true or "always", not ${JSON.stringify(mode)}`);
    this.gzipAssets = mode;
  }

  /**
   * "linux" or "windows": the game archives then hold that platform's demo game as Quorvalix.exe.
   * A platform's archives are built on its first use (well under a second; the large pair's
   * through prepareGame) and kept, so switching back and forth is immediate; downloads already
   * under way keep the bytes they started with.
   */
  setGamePlatform(platform) {
    this.switchGame(this.largeGame, platform);
  }

  /** Publishes the large pair (on) or the demo releases; builds the large pair first if need be. */
  async setLargeGame(on) {
    await this.prepareGame(Boolean(on), this.gamePlatform);
    this.switchGame(Boolean(on), this.gamePlatform);
  }

  /**
   * Builds the large pair for `platform` unless it is built already (the demo releases are built
   * by switchGame itself, at once). Several calls for one pair share the build.
   */
  async prepareGame(large, platform) {
    const id = `large/${platform}`;
    if (!large || this.gameArchives.has(id)) return;
    if (!this.building.has(id)) {
      const program = gameProgramFor(this.config, platform);
      this.building.set(id, largeGameArchives(program, platform, this.largeGameFolder, this.largeGameSizes)
        .then(({ archives, sums }) => {
          for (const [file, sum] of sums) this.sums.set(file, sum);
          this.gameArchives.set(id, archives);
        })
        .finally(() => this.building.delete(id)));
    }
    await this.building.get(id);
  }

  /** Publishes the game archives of the large pair or the demo releases for `platform`. */
  switchGame(large, platform) {
    const id = `${large ? 'large' : 'demo'}/${platform}`;
    if (!this.gameArchives.has(id)) {
      const program = gameProgramFor(this.config, platform);
      if (large) throw new Error('the large game is not built yet (await setLargeGame or prepareGame first)');
      this.gameArchives.set(id, buildGameArchives(program, path.join(this.assetFolder(), 'game', platform)));
    }
    const all = this.gameReleases >= this.gameCatalogue().length;
    for (const key of [...this.files.keys()]) if (key.startsWith('game/')) this.files.delete(key);
    for (const [version, file] of this.gameArchives.get(id)) this.files.set(`game/${version}`, file);
    this.largeGame = large;
    this.gamePlatform = platform;
    // All of the one catalogue stays all of the other; a count that hides the newest stays.
    this.setGameReleases(all ? Infinity : this.gameReleases);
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
    this.pacer.setRate(this.throttle);
  }

  setOnlinePlayers(count) {
    this.onlinePlayers = count;
    this.pushPresence(false);
  }

  /**
   * Re-publishes assets as a re-upload of the same bytes would: a new ETag and a later
   * Last-Modified. which: "game" (the game archives), "launcher" (its executables and
   * signatures), "signature", "all", or one asset as "game/1.2.0" or "game/1.2.0/Quorvalix-1.2.0.zip".
   */
  replaceAsset(which) {
    const keys = [...this.files.keys()].filter((key) => which === 'all' || key === which
      || ((which === 'game' || which === 'launcher') && key.startsWith(`${which}/`))
      || (which === 'signature' && key.endsWith('.sig'))
      || objectName(key) === which);
    if (keys.length === 0) {
      throw new Error(`no asset ${JSON.stringify(which)} to replace (game, launcher, signature, all or one asset such as game/1.2.0)`);
    }
    for (const file of new Set(keys.map((key) => this.files.get(key)))) {
      const before = this.publication(file);
      this.publications.set(file, {
        etag: newEtag(),
        // Last-Modified counts whole seconds: a replacement within the same second must still show.
        lastModified: Math.max(wholeSecond(Date.now()), before.lastModified + 1000),
      });
    }
  }

  resetCounts() {
    this.counts.clear();
    this.objectAuthorization = 0;
  }

  /**
   * Applies changes as control() does, first building what they publish that takes a while (the
   * large pair). What POST /_service/control runs.
   */
  async update(changes) {
    if (changes && typeof changes === 'object' && ('largeGame' in changes || 'gamePlatform' in changes)) {
      await this.prepareGame('largeGame' in changes ? Boolean(changes.largeGame) : this.largeGame,
        changes.gamePlatform ?? this.gamePlatform);
    }
    return this.control(changes);
  }

  /**
   * The switches as one JSON object, as POST /_service/control takes them; answers the state. A
   * large pair not built yet needs update() (or setLargeGame) instead.
   */
  control(changes) {
    if (!changes || typeof changes !== 'object' || Array.isArray(changes)) {
      throw new Error('expected a JSON object of switches');
    }
    if ('largeGame' in changes || 'gamePlatform' in changes) {
      this.switchGame('largeGame' in changes ? Boolean(changes.largeGame) : this.largeGame,
        changes.gamePlatform ?? this.gamePlatform);
    }
    if ('gameReleases' in changes) this.setGameReleases(Number(changes.gameReleases));
    if ('offerLauncherUpdate' in changes) this.offerLauncherUpdate(changes.offerLauncherUpdate);
    if ('tamperSignature' in changes) this.tamperSignature(changes.tamperSignature);
    if ('throttle' in changes) this.setThrottle(changes.throttle);
    if ('onlinePlayers' in changes) this.setOnlinePlayers(Number(changes.onlinePlayers));
    if ('presenceWalk' in changes) this.presenceWalk = Boolean(changes.presenceWalk);
    if ('ignoreRange' in changes) this.setIgnoreRange(changes.ignoreRange);
    if ('signedUrls' in changes) this.signedUrls = Boolean(changes.signedUrls);
    if ('signedUrlSeconds' in changes) this.setSignedUrlSeconds(changes.signedUrlSeconds);
    if ('gzipAssets' in changes) this.setGzipAssets(changes.gzipAssets);
    if ('digests' in changes) this.setDigests(changes.digests);
    if ('releasesError' in changes) this.setReleasesError(changes.releasesError);
    if ('gameNotes' in changes) this.setGameNotes(changes.gameNotes);
    if ('replaceAsset' in changes) this.replaceAsset(changes.replaceAsset);
    if ('fault' in changes) {
      const { asset = 'all', kind = null, slowMs, at } = changes.fault ?? {};
      this.setFault(asset, kind, slowMs, at ?? null);
    }
    if (changes.clearFaults) {
      this.faults.clear();
      this.releasesError = null;
    }
    if (changes.resetCounts) this.resetCounts();
    return this.state();
  }

  state() {
    return {
      gameReleases: this.gameReleases,
      offerLauncherUpdate: this.launcherUpdate,
      tamperSignature: this.tampered,
      ignoreRange: this.ignoreRange,
      signedUrls: this.signedUrls,
      signedUrlSeconds: this.signedUrlSeconds,
      gzipAssets: this.gzipAssets,
      digests: this.digests,
      gamePlatform: this.gamePlatform,
      largeGame: this.largeGame,
      throttle: this.throttle,
      onlinePlayers: this.onlinePlayers,
      faults: Object.fromEntries(this.faults),
      releasesError: this.releasesError && { status: this.releasesError.status, bodyBytes: Buffer.byteLength(this.releasesError.body) },
      gameNotes: this.gameNotes,
      bytesSent: Object.fromEntries([...this.counts].map(([name, count]) => [name, { ...count, ranges: [...count.ranges] }])),
      objectRequestsWithAuthorization: this.objectAuthorization,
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
    const url = new URL(request.url, this.url);
    const { pathname } = url;
    this.requests.push(`${request.method} ${pathname}`);
    this.log?.(`${request.method} ${pathname}`);
    const releases = pathname.match(/^\/repos\/([^/]+\/[^/]+)\/releases\/?$/);
    const download = pathname.match(/^\/([^/]+\/[^/]+)\/releases\/download\/([^/]+)\/([^/]+)$/);
    const object = pathname.match(/^\/_objects\/(game|launcher)\/([^/]+)\/([^/]+)$/);
    if (request.method === 'POST' && pathname === '/_service/control') return this.answerControl(request, response);
    if (request.method !== 'GET' && request.method !== 'HEAD') return this.json(response, 405, { message: 'Method Not Allowed' });
    if (releases) return this.answerReleases(releases[1], request, response);
    if (download) return this.redirectDownload(download[1], download[2], download[3], response);
    if (object) {
      if (request.headers.authorization !== undefined) this.objectAuthorization++;
      const refusal = this.signedUrls ? this.refusalOf(pathname, url.searchParams) : null;
      if (refusal) return this.objectError(response, 403, 'AccessDenied', refusal);
      const [version, name] = [object[2], object[3]].map(decoded);
      if (version === null || name === null) return this.objectError(response, 404, 'NoSuchKey', 'no such object');
      return this.sendAsset(object[1], version, name, request, response);
    }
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

  /** An object store's error: a short XML body, never anything a client could take for the file. */
  objectError(response, status, code, message, headers = {}) {
    const body = `<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>${code}</Code><Message>${message}</Message></Error>\n`;
    response.writeHead(status, { 'Content-Type': 'application/xml', 'Content-Length': Buffer.byteLength(body), ...headers });
    response.end(body);
  }

  answerControl(request, response) {
    let text = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => (text += chunk));
    request.on('end', async () => {
      try {
        this.json(response, 200, await this.update(JSON.parse(text || '{}')));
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
    return this.gameCatalogue().slice(0, this.gameReleases);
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
   * since a key such as "game/1.2.0" names another file after a platform switch. Read a piece at a
   * time: the large pair's archives are 300 MB each (their sums come with them from their build).
   */
  sha256Of(key, wrong) {
    const file = this.files.get(key);
    if (!this.sums.has(file)) {
      const hash = crypto.createHash('sha256');
      const fd = fs.openSync(file, 'r');
      try {
        const buffer = Buffer.alloc(1 << 20);
        for (let read; (read = fs.readSync(fd, buffer, 0, buffer.length, null)) > 0;) hash.update(buffer.subarray(0, read));
      } finally {
        fs.closeSync(fd);
      }
      this.sums.set(file, hash.digest('hex'));
    }
    const sum = this.sums.get(file);
    return wrong ? crypto.createHash('sha256').update(`not the bytes of ${sum}`).digest('hex') : sum;
  }

  redirectDownload(repo, tag, name, response) {
    const kind = this.kindOfRepo(repo);
    const version = tag.replace(/^v/, '');
    if (!kind) return this.json(response, 404, { message: 'Not Found' });
    const object = `/_objects/${kind}/${encodeURIComponent(version)}/${encodeURIComponent(name)}`;
    response.writeHead(302, { Location: `${this.url}${this.signedUrls ? this.signed(object) : object}` });
    response.end();
  }

  /** `objectPath` with an expiry and the signature of both, as the real host's redirects carry. */
  signed(objectPath) {
    const expires = Math.ceil(Date.now() + this.signedUrlSeconds * 1000);
    return `${objectPath}?expires=${expires}&signature=${this.signature(objectPath, expires)}`;
  }

  signature(objectPath, expires) {
    return crypto.createHmac('sha256', this.secret).update(`${objectPath}\n${expires}`).digest('hex');
  }

  /** Why a request for an object address is refused, or null when its signature holds. */
  refusalOf(objectPath, query) {
    const expires = query.get('expires');
    const signature = query.get('signature');
    if (!expires || !signature) return 'this address needs a signature and an expiry';
    const expected = Buffer.from(this.signature(objectPath, expires));
    const given = Buffer.from(signature);
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected)) return 'the signature does not match';
    // Checked when the request comes: an answer under way when the address expires goes on.
    if (!(Date.now() <= Number(expires))) return 'the signed address has expired';
    return null;
  }

  counted(name) {
    if (!this.counts.has(name)) this.counts.set(name, { bytes: 0, requests: 0, ranges: [] });
    return this.counts.get(name);
  }

  publication(file) {
    if (!this.publications.has(file)) this.publications.set(file, { etag: newEtag(), lastModified: wholeSecond(Date.now()) });
    return this.publications.get(file);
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
    if (!key || !this.files.has(key)) return this.objectError(response, 404, 'NoSuchKey', 'no such object');

    const counted = this.counted(`${kind}/${version}/${name}`);
    counted.requests++;
    const rangeHeader = request.headers.range;
    if (rangeHeader !== undefined) {
      counted.ranges.push(rangeHeader);
      if (counted.ranges.length > RANGES_KEPT) counted.ranges.shift();
    }

    const fault = this.faults.get(assetKind) ?? this.faults.get('all');
    if (fault?.kind === '404') return this.json(response, 404, { message: 'Not Found' });
    if (fault?.kind === 'slow') await sleep(fault.slowMs);

    const file = this.files.get(key);
    const tampered = assetKind === 'signature' && this.tampered ? tamper(fs.readFileSync(file)) : null;
    const size = tampered ? tampered.length : fs.statSync(file).size;
    const { etag, lastModified } = this.publication(file);
    const headers = {
      'Content-Type': assetKind === 'signature' ? 'text/plain' : 'application/octet-stream',
      'Content-Disposition': `attachment; filename=${name}`,
      'Accept-Ranges': 'bytes',
      ETag: etag,
      'Last-Modified': new Date(lastModified).toUTCString(),
    };
    if (kind === 'game' && this.gzipAssets) headers.Vary = 'Accept-Encoding';
    const cutAt = fault?.kind === 'cut' ? fault.at ?? Math.floor(size / 2) : Infinity;
    const chunks = (start, end) => (tampered ? [tampered.subarray(start, end)] : fileChunks(file, start, end));

    // Compressed as it goes out, so with no Content-Length; whole, whatever Range asked for.
    if (kind === 'game' && (this.gzipAssets === 'always'
        || (this.gzipAssets === true && acceptsGzip(request.headers['accept-encoding'])))) {
      response.writeHead(200, { ...headers, 'Content-Encoding': 'gzip' });
      if (request.method === 'HEAD') return response.end();
      // A cut stops at that byte of the file: the client gets what it compressed to.
      const cut = cutAt < size;
      const body = pipeline(Readable.from(chunks(0, cut ? cutAt : size)), zlib.createGzip({ level: 1 }), () => {});
      return this.finish(response, await this.pump(response, body, counted), cut);
    }

    const range = this.ignoreRange ? null : parseRange(rangeHeader, size);
    if (range === 'unsatisfiable') {
      return this.objectError(response, 416, 'InvalidRange', 'the range is not satisfiable',
        { ...headers, 'Content-Range': `bytes */${size}` });
    }
    const start = range?.start ?? 0;
    const end = range ? range.end + 1 : size;
    headers['Content-Length'] = end - start;
    if (range) headers['Content-Range'] = `bytes ${start}-${end - 1}/${size}`;
    response.writeHead(range ? 206 : 200, headers);
    if (request.method === 'HEAD') return response.end();
    // A request that starts at the cut or past it, or ends before it, is not cut.
    const cut = start < cutAt && cutAt < end;
    return this.finish(response, await this.pump(response, chunks(start, cut ? cutAt : end), counted), cut);
  }

  /**
   * Writes `chunks` to `response` at the shared throttle's pace, counting them, and waits until
   * they are out; false when the client went away first.
   */
  async pump(response, chunks, counted) {
    const closed = new Promise((resolve) => response.once('close', resolve));
    let flushed = Promise.resolve();
    this.pacer.begin();
    try {
      for await (const chunk of chunks) {
        for (let at = 0; at < chunk.length;) {
          const piece = chunk.subarray(at, at + this.pacer.pieceSize());
          at += piece.length;
          await this.pacer.take(piece.length);
          if (response.destroyed) return false;
          counted.bytes += piece.length;
          let writable = true;
          flushed = new Promise((resolve) => {
            writable = response.write(piece, resolve);
          });
          if (!writable) await Promise.race([new Promise((resolve) => response.once('drain', resolve)), closed]);
        }
      }
      await Promise.race([flushed, closed]);
      return !response.destroyed;
    } finally {
      this.pacer.end();
    }
  }

  finish(response, sent, cut) {
    if (!sent) return;
    // The cut: fewer bytes than announced, then the connection goes.
    if (cut) response.socket?.destroy();
    else response.end();
  }
}

// How far the throttle makes up for late timers (see Pacer).
const CATCH_UP_MS = 100;

/**
 * One budget of bytes per second for every asset answer under way together, so the rate holds
 * however many downloads run at once. Each piece takes the next slot of time in turn and goes when
 * its slot begins; a slot already past goes at once, so timers that fire late (they count whole
 * milliseconds, coarse beside a 16 KiB piece at 100 Mbit/s) are made up for, up to CATCH_UP_MS,
 * while time with nothing to send is not saved up.
 */
class Pacer {
  constructor() {
    this.rate = 0;
    this.free = 0; // when the next slot begins (performance.now() time)
    this.active = 0;
  }

  setRate(bytesPerSecond) {
    this.rate = bytesPerSecond;
  }

  begin() {
    if (this.active++ === 0) this.free = Math.max(this.free, performance.now());
  }

  end() {
    this.active--;
  }

  /** Pieces of about 10 ms at the rate, so its progress stays smooth, within 4 to 64 KiB. */
  pieceSize() {
    return this.rate > 0 ? Math.min(READ_SIZE, Math.max(4096, Math.round(this.rate / 100))) : READ_SIZE;
  }

  async take(bytes) {
    if (!(this.rate > 0)) return;
    const now = performance.now();
    const at = Math.max(this.free, now - CATCH_UP_MS);
    this.free = at + (bytes * 1000) / this.rate;
    if (at > now) await sleep(at - now);
  }
}

/** The bytes of `file` from `start` up to `end` (not included), a piece at a time. */
async function* fileChunks(file, start, end) {
  const handle = await fs.promises.open(file, 'r');
  try {
    for (let at = start; at < end;) {
      const buffer = Buffer.alloc(Math.min(READ_SIZE, end - at));
      const { bytesRead } = await handle.read(buffer, 0, buffer.length, at);
      if (bytesRead === 0) return;
      yield buffer.subarray(0, bytesRead);
      at += bytesRead;
    }
  } finally {
    await handle.close();
  }
}

/**
 * What a Range header asks of `size` bytes, as the real host reads it: { start, end } (end
 * included) for one range, 'unsatisfiable' for one that starts past the end (or an empty suffix),
 * or null for the whole file: no header, another unit, a malformed range, or several ranges at
 * once, which that host answers whole rather than as multipart.
 */
function parseRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(header?.trim() ?? '');
  if (!match || (match[1] === '' && match[2] === '')) return null;
  if (match[1] === '') {
    const suffix = Number(match[2]);
    return suffix === 0 || size === 0 ? 'unsatisfiable' : { start: Math.max(0, size - suffix), end: size - 1 };
  }
  const start = Number(match[1]);
  if (match[2] !== '' && Number(match[2]) < start) return null;
  if (start >= size) return 'unsatisfiable';
  return { start, end: match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1) };
}

/** Whether an Accept-Encoding header lets gzip through (by name or "*", with a q above 0). */
function acceptsGzip(header) {
  let gzip;
  let any;
  for (const part of (header ?? '').toLowerCase().split(',')) {
    const [coding, ...parameters] = part.split(';').map((text) => text.trim());
    const q = parameters.find((parameter) => parameter.startsWith('q='));
    const weight = q === undefined ? 1 : Number(q.slice(2));
    if (coding === 'gzip' || coding === 'x-gzip') gzip = weight;
    else if (coding === '*') any = weight;
  }
  return (gzip ?? any ?? 0) > 0;
}

/** The name an asset key is counted and addressed by: "game/1.2.0" → "game/1.2.0/Quorvalix-1.2.0.zip". */
function objectName(key) {
  const [kind, version, edition] = key.split('/');
  if (kind === 'game') return `game/${version}/${GAME_ARCHIVE(version)}`;
  const [base, signature] = edition.split('.');
  return `launcher/${version}/${LAUNCHER_EDITIONS[base].asset}${signature ? '.sig' : ''}`;
}

/** A path segment decoded; null for one that is not valid percent-encoding. */
function decoded(segment) {
  try {
    return decodeURIComponent(segment);
  } catch {
    return null;
  }
}

const newEtag = () => `"${crypto.randomBytes(16).toString('hex')}"`;
const wholeSecond = (ms) => Math.floor(ms / 1000) * 1000;

/** The signature with one bit of its first byte flipped: still Base64 of 64 bytes, never valid. */
function tamper(signatureText) {
  const raw = Buffer.from(signatureText.toString('utf8').trim(), 'base64');
  raw[0] ^= 0x01;
  return Buffer.from(`${raw.toString('base64')}\n`);
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
