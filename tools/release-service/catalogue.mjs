// What the local release service publishes: the game's and the launcher's releases, newest first,
// with notes in the Markdown the real ones use (headings, lists, a table, links), and the tooling
// that builds their assets: the demo game's archives and the signed launcher executables.
import { execFile } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { makeZip, packEntry } from './zip.mjs';

export const GAME_ARCHIVE = (version) => `Quorvalix-${version}.zip`;
// A launcher release carries one executable per edition, each with its signature beside it (the
// same name plus ".sig"); each edition takes only the asset whose name ends as its own.
export const LAUNCHER_EDITIONS = {
  windows: { asset: 'Quorvalix-Launcher.exe', contentType: 'application/vnd.microsoft.portable-executable' },
  linux: { asset: 'quorvalix-launcher-linux-x86_64', contentType: 'application/octet-stream' },
};

// Oldest first here; the feed answers newest first.
export const GAME_RELEASES = [
  {
    version: '1.0.0',
    name: 'Quorvalix 1.0.0 — First Light',
    published: '2026-09-12T18:00:00Z',
    body: [
      '## First public release',
      '',
      'The whole first region is playable from start to end.',
      '',
      '- Eight towns, **three** dungeons and the harbour ferry',
      '- Saving anywhere outside battles',
      '- Keyboard and controller support',
      '',
      'Report problems on the [issue tracker](https://example.org/quorvalix/issues).',
    ].join('\n'),
  },
  {
    version: '1.1.0',
    name: 'Quorvalix 1.1.0 — Tidewater',
    published: '2026-10-24T17:30:00Z',
    body: [
      '## Tidewater update',
      '',
      'A new coastal route and a round of balance changes.',
      '',
      '### Balance',
      '',
      '| Creature | Attack | Defence |',
      '|---|---|---|',
      '| Brinefang | 62 → 58 | 50 |',
      '| Moss Warden | 40 | 71 → 75 |',
      '',
      '### Fixes',
      '',
      '1. The ferry no longer leaves without the player',
      '2. `auto_save` now also saves after each battle',
      '',
      '> Saves from 1.0.0 load unchanged.',
    ].join('\n'),
  },
  {
    version: '1.2.0',
    name: 'Quorvalix 1.2.0 — The Ember Vaults',
    published: '2026-11-28T16:00:00Z',
    body: [
      '## The Ember Vaults',
      '',
      'A post-game dungeon with **twelve** floors and a new rival.',
      '',
      '### New',
      '',
      '- The Ember Vaults, open after the final battle',
      '- ~~Fixed~~ Reworked fishing spots',
      '- [x] Resolution scale up to 6×',
      '',
      '### Known issues',
      '',
      'Text written like <b>this</b> or <script>alert("vault")</script> in bug reports is kept as',
      'typed. Full notes: https://example.org/quorvalix/1.2.0',
    ].join('\n'),
  },
];

// The launcher's own releases; the current one is the version of this build, the newer one is
// published only when a newer signed build exists and the service is asked to offer it.
export function launcherReleases(currentVersion, nextVersion) {
  const releases = [
    {
      version: '1.0.2',
      name: 'Launcher 1.0.2',
      published: '2026-08-30T09:00:00Z',
      body: '## Launcher 1.0.2\n\n- Faster start\n- Fixed the install folder picker on some systems',
    },
    {
      version: '1.0.3',
      name: '',
      published: '2026-10-02T09:00:00Z',
      body: '## Hotfix\n\n- The progress bar no longer stops at 99 %',
    },
    {
      version: currentVersion,
      name: `Launcher ${currentVersion}`,
      published: '2026-11-03T09:00:00Z',
      body: [
        `## Launcher ${currentVersion}`,
        '',
        '- Players online in the title bar',
        '- Release notes for the game and the launcher',
        '',
        '| Language | Status |',
        '|---|---|',
        '| English | complete |',
        '| Français | complete |',
        '| Italiano | complete |',
      ].join('\n'),
      current: true,
    },
  ];
  if (nextVersion) {
    releases.push({
      version: nextVersion,
      name: `Launcher ${nextVersion}`,
      published: '2026-12-10T09:00:00Z',
      body: `## Launcher ${nextVersion}\n\n- Updates itself, signed and verified\n- See [the notes](https://example.org/quorvalix/launcher)`,
      next: true,
    });
  }
  return releases;
}

/**
 * `size` deterministic bytes that do not compress, the same for the same seed: AES-CTR over
 * zeros, fast enough for hundreds of megabytes.
 */
export function incompressible(size, seed) {
  const key = crypto.createHash('sha256').update(`quorvalix filler ${seed}`).digest().subarray(0, 16);
  const cipher = crypto.createCipheriv('aes-128-ctr', key, Buffer.alloc(16));
  const zeros = Buffer.alloc(Math.min(size, 1 << 20));
  const blocks = [];
  for (let left = size; left > 0; left -= zeros.length) blocks.push(cipher.update(zeros.subarray(0, Math.min(left, zeros.length))));
  return blocks.length === 1 ? blocks[0] : Buffer.concat(blocks, size);
}

let texturesEntry = null;
let worldData = null;

/**
 * The demo game's archive of one version, with the game program as Quorvalix.exe. Unpacking it
 * takes long enough for its progress to be seen, as with a real game: a large file early on (no
 * progress while it is written) and many small files. Consecutive releases differ in a few files,
 * as real ones do, so that an update fetching only changed entries has something to save: the
 * release and readme texts, the region map (renamed: one file new, one gone) and ten sprites.
 */
export function gameArchive(gameProgram, version, index) {
  texturesEntry ??= packEntry(textures());
  worldData ??= incompressible(1536 * 1024, 'world.pak');
  return makeZip([
    { name: 'Quorvalix.exe', data: fs.readFileSync(gameProgram), mode: 0o755 },
    { name: 'Data/' },
    { name: 'Data/textures.pak', packed: texturesEntry },
    { name: 'Data/release.txt', data: version },
    { name: 'Data/world.pak', data: worldData, store: true },
    { name: `Data/maps/region-${index + 1}.map`, data: `region ${index + 1} of ${version}\n` },
    { name: 'Data/readme.txt', data: `Quorvalix ${version}: a demo build for the launcher.\n` },
    { name: 'Saves/' },
    ...sprites(index),
  ]);
}

const SPRITES = 3000;

/** The ten sprites that the release at `index` (from 1) redraws. */
function spritesRedrawnIn(index) {
  return Array.from({ length: 10 }, (_, j) => (index * 7919 + j * 293) % SPRITES);
}

function sprites(index) {
  const drawings = new Array(SPRITES).fill(0);
  for (let release = 1; release <= index; release++) for (const i of spritesRedrawnIn(release)) drawings[i]++;
  return drawings.map((drawing, i) => ({
    name: `Data/sprites/${String(Math.floor(i / 100)).padStart(2, '0')}/sprite-${String(i).padStart(4, '0')}.txt`,
    data: `sprite ${i}, drawing ${drawing}\n`.repeat(64),
  }));
}

// 128 MiB of well compressible data, so the archive stays small; the same in every release.
function textures() {
  const line = Buffer.from('quorvalix texture atlas row '.padEnd(64, '.'));
  return Buffer.concat(Array((128 * 1024 * 1024) / line.length).fill(line));
}

// The platforms the demo game is published for, each with the key of release-service.json that
// names its program. Its archives differ only in the program packed as Quorvalix.exe.
export const GAME_PLATFORMS = { linux: 'game', windows: 'windowsGame' };

/** The demo game's program for `platform`; throws when the build has none for it. */
export function gameProgramFor(config, platform) {
  if (!Object.hasOwn(GAME_PLATFORMS, platform)) {
    throw new Error(`unknown game platform ${platform} (expected ${Object.keys(GAME_PLATFORMS).join(' or ')})`);
  }
  const program = config[GAME_PLATFORMS[platform]];
  if (!program || !fs.existsSync(program)) {
    throw new Error(platform === 'windows'
      ? 'this build has no Windows demo game (it is built when x86_64-w64-mingw32-gcc is found)'
      : `no ${platform} demo game at ${program}`);
  }
  return program;
}

/**
 * Writes the archive of every game release, with `gameProgram` as Quorvalix.exe, into
 * `folder`/<version>/. Returns a map of version to file.
 */
export function buildGameArchives(gameProgram, folder) {
  const files = new Map();
  GAME_RELEASES.forEach((release, index) => {
    const file = path.join(folder, release.version, GAME_ARCHIVE(release.version));
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, gameArchive(gameProgram, release.version, index));
    files.set(release.version, file);
  });
  return files;
}

/**
 * Builds every asset into `folder` (made afresh): the game archives for `gamePlatform` (in
 * game/<platform>/; none for null, when the large game is published instead), and the launcher
 * executables of both editions with their signatures when a secret key is given. The Linux
 * edition is the build's own program; this machine builds no Windows executable, so the Windows
 * asset is a small stand-in marked as such (signed like a real one), there to show that the Linux
 * build leaves it alone. Returns a map of asset key to file path: "game/<version>",
 * "launcher/<version>/<edition>", "launcher/<version>/<edition>.sig".
 */
export async function buildAssets(config, folder, gamePlatform = 'linux') {
  const gameProgram = gamePlatform && gameProgramFor(config, gamePlatform);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const files = new Map();
  if (gameProgram) {
    for (const [version, file] of buildGameArchives(gameProgram, path.join(folder, 'game', gamePlatform))) {
      files.set(`game/${version}`, file);
    }
  }
  const builds = [[config.launcherVersion, config.launcher]];
  if (config.nextLauncher && config.nextLauncherVersion && config.secretKey) {
    builds.push([config.nextLauncherVersion, config.nextLauncher]);
  }
  for (const [version, program] of builds) {
    if (!program || !fs.existsSync(program)) continue;
    for (const [edition, { asset }] of Object.entries(LAUNCHER_EDITIONS)) {
      const file = path.join(folder, 'launcher', version, asset);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      if (edition === 'linux') fs.copyFileSync(program, file);
      else fs.writeFileSync(file, `MZ stand-in for the Windows launcher ${version}\n`);
      files.set(`launcher/${version}/${edition}`, file);
      if (config.secretKey && config.signTool) {
        await promisify(execFile)(config.signTool, ['sign', config.secretKey, file]);
        files.set(`launcher/${version}/${edition}.sig`, `${file}.sig`);
      }
    }
  }
  return files;
}
