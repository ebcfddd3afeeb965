// The bench's large pair of game releases, 2.0.0 and 2.1.0: each about 300 MB in about 5,000
// entries of mixed sizes, mostly incompressible, the demo game as Quorvalix.exe, and 5 % of the data
// files changed from one to the other, so that an update fetching only changed entries can be
// measured against a whole download. Writing them takes a while, so they are kept in a cache
// folder under a key of everything they are made of, and a later start only finds them there.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { GAME_ARCHIVE, incompressible } from './catalogue.mjs';
import { ZipFileWriter } from './zip.mjs';

// Part of the cache key: change it whenever what is generated changes, so old caches are rebuilt.
const CONTENT_VERSION = 'large game 1';

export const LARGE_GAME_DEFAULTS = { bytes: 300_000_000, entries: 5000 };

// Oldest first, as GAME_RELEASES.
export const LARGE_GAME_RELEASES = [
  {
    version: '2.0.0',
    name: 'Quorvalix 2.0.0 — Open Sea',
    published: '2027-02-20T16:00:00Z',
    body: [
      '## Open Sea',
      '',
      'The whole archipelago, with every island drawn anew.',
      '',
      '- Sailing between islands, with weather',
      '- Music and sounds for every region',
    ].join('\n'),
  },
  {
    version: '2.1.0',
    name: 'Quorvalix 2.1.0 — Harbour Lights',
    published: '2027-03-27T16:00:00Z',
    body: [
      '## Harbour Lights',
      '',
      'Night in the harbours, and a round of fixes.',
      '',
      '- Lamps, lighthouses and their keepers',
      '- Fixed: the ferry\'s horn sounded twice',
    ].join('\n'),
  },
];

/** Numbers in [0, 1), the same sequence for the same seed (mulberry32). */
function randomSequence(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * The data files of the large game, the same for the same sizes: [{ name, size, compressible,
 * changed, newSize }]. Sizes spread from a few bytes to a few megabytes (one file in a hundred
 * among the largest) and add up to about `bytes`; about one small file in seven is text that
 * compresses, the rest do not. Exactly 5 % of the files (rounded) change in the second release,
 * every other one of them growing a little.
 */
export function largeGamePlan({ bytes, entries }) {
  const next = randomSequence(0x51f15e);
  // One file in a hundred far larger, as the packs of a real game.
  const weights = Array.from({ length: entries }, () => 2 ** (next() * 14) * (next() < 0.01 ? 64 : 1));
  const scale = bytes / weights.reduce((sum, weight) => sum + weight, 0);
  const files = weights.map((weight, i) => {
    const size = Math.max(16, Math.round(weight * scale));
    const compressible = size < 64 * 1024 && next() < 0.15;
    const extension = compressible ? 'cfg' : size >= 1 << 20 ? 'pak' : ['png', 'ogg', 'bin'][i % 3];
    const folder = String(Math.floor(i / 100)).padStart(2, '0');
    return { name: `Data/content/${folder}/${String(i).padStart(4, '0')}.${extension}`, size, compressible, changed: false, newSize: size };
  });
  // The changed files: the first of a shuffle of all, so they are spread over names and sizes.
  const order = files.map((_, i) => i);
  const changed = Math.round(entries * 0.05);
  for (let i = 0; i < changed; i++) {
    const j = i + Math.floor(next() * (order.length - i));
    [order[i], order[j]] = [order[j], order[i]];
    const file = files[order[i]];
    file.changed = true;
    if (i % 2) file.newSize = file.size + Math.floor(file.size * 0.1 * next());
  }
  return files;
}

/** The bytes of one data file in `version` (the first release's unless the file changed). */
function contentOf(file, version) {
  const later = file.changed && version !== LARGE_GAME_RELEASES[0].version;
  const seed = `${file.name} ${later ? version : LARGE_GAME_RELEASES[0].version}`;
  const size = later ? file.newSize : file.size;
  if (!file.compressible) return incompressible(size, seed);
  const line = `${seed}: wind 4, tide 2, lamps lit at dusk\n`;
  return Buffer.from(line.repeat(Math.ceil(size / line.length)).slice(0, size));
}

async function writeArchive(file, program, plan, version) {
  const zip = new ZipFileWriter(file);
  try {
    zip.add({ name: 'Quorvalix.exe', data: program, mode: 0o755 });
    zip.add({ name: 'Data/' });
    zip.add({ name: 'Data/release.txt', data: version });
    zip.add({ name: 'Saves/' });
    let sinceBreak = 0;
    for (const entry of plan) {
      const data = contentOf(entry, version);
      zip.add({ name: entry.name, data, store: !entry.compressible });
      // Built while the service runs (a control message), it lets other answers through now and then.
      sinceBreak += data.length;
      if (sinceBreak > 8 << 20) {
        sinceBreak = 0;
        await new Promise((resolve) => setImmediate(resolve));
      }
    }
    return zip.close();
  } catch (error) {
    zip.abandon();
    throw error;
  }
}

/** The archives of a finished build in `folder`, or null when it has none or has lost a file. */
function readCache(folder) {
  let ready;
  try {
    ready = JSON.parse(fs.readFileSync(path.join(folder, 'ready.json'), 'utf8'));
  } catch {
    return null;
  }
  const archives = new Map();
  const sums = new Map();
  for (const [version, { name, size, sha256 }] of Object.entries(ready.archives ?? {})) {
    const file = path.join(folder, name);
    if (fs.statSync(file, { throwIfNoEntry: false })?.size !== size) return null;
    archives.set(version, file);
    sums.set(file, sha256);
  }
  return archives.size === LARGE_GAME_RELEASES.length ? { archives, sums, folder } : null;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
};

/**
 * Removes this platform's builds other than `kept` (each is some 600 MB) and what builds that
 * never finished left behind; a build under way in another process is left alone.
 */
function prune(cacheFolder, platform, kept) {
  for (const name of fs.readdirSync(cacheFolder)) {
    const finished = name.startsWith(`large-game-${platform}-`) && path.join(cacheFolder, name) !== kept;
    const unfinished = name.startsWith(`.large-game-${platform}-`) && !alive(Number(name.split('-').at(-2)));
    if (finished || unfinished) fs.rmSync(path.join(cacheFolder, name), { recursive: true, force: true });
  }
}

/**
 * The two archives with `gameProgram` as Quorvalix.exe, built into `cacheFolder` or found there
 * from an earlier build of the same content. sizes: { bytes, entries } of each archive's data
 * (LARGE_GAME_DEFAULTS unless told). Returns { archives: version → file, sums: file → sha-256
 * hex, folder }.
 */
export async function largeGameArchives(gameProgram, platform, cacheFolder, sizes = {}) {
  const { bytes, entries } = { ...LARGE_GAME_DEFAULTS, ...sizes };
  const program = fs.readFileSync(gameProgram);
  const key = crypto.createHash('sha256').update(JSON.stringify([CONTENT_VERSION, bytes, entries]))
    .update(program).digest('hex').slice(0, 16);
  const folder = path.join(cacheFolder, `large-game-${platform}-${key}`);
  const found = readCache(folder);
  if (found) return found;

  fs.mkdirSync(cacheFolder, { recursive: true });
  // Written aside and renamed into place whole, so that a build cut short is never taken for one.
  const partial = fs.mkdtempSync(path.join(cacheFolder, `.large-game-${platform}-${key}-${process.pid}-`));
  try {
    const plan = largeGamePlan({ bytes, entries });
    const archives = {};
    for (const { version } of LARGE_GAME_RELEASES) {
      const name = path.join(version, GAME_ARCHIVE(version));
      fs.mkdirSync(path.join(partial, version));
      archives[version] = { name, ...await writeArchive(path.join(partial, name), program, plan, version) };
    }
    fs.writeFileSync(path.join(partial, 'ready.json'), JSON.stringify({ content: CONTENT_VERSION, bytes, entries, archives }, null, 2));
    // Unless another start finished the same build meanwhile (its copy is as good), this one
    // takes the place, of a build that lost a file too.
    if (!readCache(folder)) {
      fs.rmSync(folder, { recursive: true, force: true });
      try {
        fs.renameSync(partial, folder);
      } catch (error) {
        if (!readCache(folder)) throw error;
      }
    }
  } finally {
    fs.rmSync(partial, { recursive: true, force: true });
  }
  prune(cacheFolder, platform, folder);
  const built = readCache(folder);
  if (!built) throw new Error(`the large game's build in ${folder} is incomplete`);
  return built;
}
