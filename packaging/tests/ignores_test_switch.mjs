// The packaged launcher started the way the tests start theirs: "--automation", the loopback feed
// override pointing at a server of this script and the folder dialog's answer file. A launcher
// without the test hooks opens its window as for a player and asks its built-in feed, which this
// script sees as the proxy's CONNECT (the machine has no other network), never the override.
//
//   node ignores_test_switch.mjs <launcher> <host:port of the built-in feed>   (under an X server)
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const [launcher, feedHost] = process.argv.slice(2);
if (!feedHost || !process.env.DISPLAY) {
  console.error('usage: node ignores_test_switch.mjs <launcher> <feed host:port>  (under an X server)');
  process.exit(2);
}
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvalix-packaged-'));
const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

const overrideRequests = [];
const override = http.createServer((request, response) => {
  overrideRequests.push(request.url);
  response.writeHead(200, { 'Content-Type': 'application/json' });
  response.end('[]');
});
const connects = [];
const proxy = http.createServer((request, response) => {
  connects.push(`GET ${request.url}`);
  response.writeHead(502);
  response.end();
});
proxy.on('connect', (request, socket) => {
  connects.push(request.url);
  // A tunnel's socket is ours once the server hands it over, errors included: the launcher may reset
  // it (it is killed at the end, perhaps while asking again), which is no failure of this check.
  socket.on('error', () => {});
  socket.end('HTTP/1.1 502 Bad Gateway\r\n\r\n');
});
const overridePort = await listen(override);
const proxyPort = await listen(proxy);
const answer = path.join(home, 'folder-answer');
fs.writeFileSync(answer, `${home}\n`);

const child = spawn(launcher, ['--automation'], {
  stdio: ['ignore', 'pipe', 'pipe'],
  env: {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    QUORVALIX_LOOPBACK_API_BASE: `http://127.0.0.1:${overridePort}`,
    QUORVALIX_AUTOMATION_FOLDER_ANSWER: answer,
    https_proxy: `http://127.0.0.1:${proxyPort}`,
    HTTPS_PROXY: `http://127.0.0.1:${proxyPort}`,
    no_proxy: '',
    NO_PROXY: '',
  },
});
let output = '';
child.stdout.on('data', (chunk) => (output += chunk));
child.stderr.on('data', (chunk) => (output += chunk));
let exited = null;
child.on('exit', (code, signal) => (exited = { code, signal }));

try {
  // The window a player sees, from this very process.
  const { stdout } = await promisify(execFile)('timeout',
    ['60', 'xdotool', 'search', '--sync', '--all', '--onlyvisible', '--pid', String(child.pid), '--name', '^Quorvalix Launcher$']);
  assert.ok(stdout.trim(), 'the launcher window opened');
  // The page's start-up checks ask the feed; wait until the built-in one has been asked.
  for (let waited = 0; waited < 30_000 && !connects.includes(feedHost); waited += 200) {
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  assert.ok(connects.includes(feedHost), `the built-in feed ${feedHost} was asked; the proxy saw ${JSON.stringify(connects)}`);
  assert.deepEqual(overrideRequests, [], 'the loopback override was not used');
  assert.equal(exited, null, `the launcher keeps running; it printed: ${output}`);
  console.log(`packaged launcher ignores the test switch: asked ${feedHost}, window open, no automation`);
} finally {
  child.kill('SIGKILL');
  override.close();
  proxy.close();
  await new Promise((resolve) => setTimeout(resolve, 500));
  fs.rmSync(home, { recursive: true, force: true });
}
process.exit(0);
