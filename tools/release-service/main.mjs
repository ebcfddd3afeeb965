#!/usr/bin/env node
// Starts the local release service for a demo build:
//   node tools/release-service/main.mjs <build>/release-service.json [options]
// Options: --port=N, --throttle=BYTES_PER_SECOND, --game-releases=N, --offer-launcher-update,
//          --fault=ASSET:KIND (ASSET game|launcher|signature|all, KIND 404|cut|slow),
//          --ignore-range, --unsigned-urls, --signed-url-seconds=N, --gzip-assets[=always],
//          --digests=right|wrong|none, --game-platform=linux|windows, --large-game[=CACHE_FOLDER],
//          --quiet.
// Prints "release service listening on <address>" once it answers; stops on SIGINT or SIGTERM.
import fs from 'node:fs';
import path from 'node:path';
import { startReleaseService } from './service.mjs';

const [configFile, ...rest] = process.argv.slice(2);
if (!configFile || !fs.existsSync(configFile)) {
  console.error('usage: node main.mjs <build>/release-service.json [--port=N] [--throttle=B/s] ' +
                '[--game-releases=N] [--offer-launcher-update] [--fault=ASSET:KIND] [--ignore-range] ' +
                '[--unsigned-urls] [--signed-url-seconds=N] [--gzip-assets[=always]] ' +
                '[--digests=right|wrong|none] [--game-platform=linux|windows] [--large-game[=FOLDER]] [--quiet]');
  process.exit(2);
}
const config = JSON.parse(fs.readFileSync(configFile, 'utf8'));
const options = {};
const faults = [];
for (const argument of rest) {
  const text = argument.replace(/^--/, '');
  const [name, value] = text.includes('=') ? [text.slice(0, text.indexOf('=')), text.slice(text.indexOf('=') + 1)] : [text];
  if (name === 'port') options.port = Number(value);
  else if (name === 'throttle') options.throttle = Number(value);
  else if (name === 'game-releases') options.gameReleases = Number(value);
  else if (name === 'offer-launcher-update') options.offerLauncherUpdate = true;
  else if (name === 'quiet') options.log = null;
  else if (name === 'ignore-range') options.ignoreRange = true;
  else if (name === 'unsigned-urls') options.signedUrls = false;
  else if (name === 'signed-url-seconds') options.signedUrlSeconds = Number(value);
  else if (name === 'gzip-assets' && (value === undefined || value === 'always')) options.gzipAssets = value ?? true;
  else if (name === 'large-game') {
    options.largeGame = true;
    // Kept beside release-service.json, in the build tree: some 600 MB, built once.
    options.largeGameFolder = value ?? path.join(path.dirname(path.resolve(configFile)), 'release-service-cache');
  }
  else if (name === 'digests') options.digests = value;
  else if (name === 'game-platform') options.gamePlatform = value;
  else if (name === 'fault') faults.push(value.split(':'));
  else {
    console.error(`release service: unknown option ${argument}`);
    process.exit(2);
  }
}

let service;
try {
  service = await startReleaseService(config, options);
} catch (error) {
  console.error(`release service: ${error.message}`);
  process.exit(1);
}
for (const [asset, kind] of faults) service.setFault(asset, kind);
console.log(`release service listening on ${service.url}`);
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, async () => {
    await service.stop();
    process.exit(0);
  });
}
