// A release updates to the next one in the real window: version A (31.36.0) and version B
// (31.37.0), both made by scripts/release with the end-to-end signing key, are served from a
// loopback HTTPS host as a maker would publish them. A portable A installed into ~/.local updates
// itself to B and B runs; a B whose signature does not match leaves A in place and running; a
// Debian-packaged A hands B's verified package to the package installer. tests/release/run.sh
// makes the releases and runs this file under Xvfb.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { answerPrompt, launchReader, makeHome, pageReady, sleep, startDriver, waitFor } from '../e2e/harness.mjs';

const releaseA = process.env.QUENLOR_RELEASE_A;
const releaseB = process.env.QUENLOR_RELEASE_B;
const work = process.env.QUENLOR_RELEASE_WORK;
const materials = path.join(work || '', 'update-materials');
const kPort = Number(process.env.QUENLOR_RELEASE_UPDATE_PORT);
const kPortableCopy = 'Quenlor_31.37.0_x86_64-portable';
const kDebCopy = 'Quenlor_31.37.0_amd64.deb';
const kPortableBin = 'quenlor-31.37.0-linux-x86_64-portable.bin';
const secondPrompt = (name) => `✅ 已保存安装包到桌面:\n${name}\n\n是否立即安装？`;

if (!releaseA || !releaseB || !work) throw new Error('run through tests/release/run.sh, which makes the releases');

let driverServer;
let home;

before(async () => {
  home = makeHome();
  driverServer = await startDriver(home.env);
});

after(async () => {
  await driverServer?.stop();
  home?.remove();
});

// Serves a release folder as a static HTTPS host; `tamper(name, body)` may change a file.
async function serveRelease(folder, tamper = (name, body) => body) {
  const served = [];
  const server = https.createServer({
    key: fs.readFileSync(path.join(materials, 'server.key')),
    cert: fs.readFileSync(path.join(materials, 'server.pem')),
  }, (request, response) => {
    const name = decodeURIComponent(request.url.slice(1));
    const file = path.join(folder, name);
    if (name.includes('/') || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    served.push(name);
    response.writeHead(200);
    response.end(tamper(name, fs.readFileSync(file)));
  });
  server.listen(kPort, '127.0.0.1');
  await once(server, 'listening');
  return {
    served,
    async stop() {
      server.closeAllConnections();
      server.close();
    },
  };
}

// Unpacks a release's portable bundle and runs its installer for `home`; returns the installed
// program's path.
function installPortable(release, version) {
  const unpacked = fs.mkdtempSync(path.join(home.home, 'bundle-'));
  execFileSync('tar', ['-xzf', path.join(release, `quenlor-${version}-linux-x86_64-portable.tar.gz`), '-C', unpacked]);
  execFileSync(path.join(unpacked, `quenlor-${version}-linux-x86_64-portable`, 'install.sh'),
    { env: { ...process.env, ...home.env }, stdio: 'ignore' });
  return path.join(home.home, '.local', 'bin', 'quenlor');
}

// Processes whose program is the file `program` (not a replaced or deleted one).
function processesOf(program) {
  return fs.readdirSync('/proc').filter((pid) => /^\d+$/.test(pid)).filter((pid) => {
    try { return fs.readlinkSync(`/proc/${pid}/exe`) === program; } catch { return false; }
  }).map(Number);
}

// How many colours the X window of process `pid` titled "Quenlor" shows; 0 when it has no such
// window yet. A laid-out page with text has hundreds; an empty web view one or two.
function windowColours(pid) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  for (const match of tree.matchAll(/^\s*(0x[0-9a-f]+) "Quenlor"/gm)) {
    const properties = execFileSync('xprop', ['-id', match[1], '_NET_WM_PID'], { encoding: 'utf8' });
    if (!properties.includes(`= ${pid}`)) continue;
    const image = execFileSync('xwd', ['-id', match[1], '-silent'], { maxBuffer: 64 << 20 });
    const headerSize = image.readUInt32BE(0);
    const colourMapEntries = image.readUInt32BE(76);
    const colours = new Set();
    for (let at = headerSize + colourMapEntries * 12; at + 4 <= image.length; at += 4) {
      colours.add(image.readUInt32LE(at) & 0xffffff);
    }
    return colours.size;
  }
  return 0;
}

function endProcesses(pids) {
  for (const pid of pids) {
    try { process.kill(pid, 'SIGTERM'); } catch { /* ended already */ }
  }
}

test('the released program carries Debian\'s hardening: read-only relocations bound at start, stack protector, fortified calls', () => {
  const program = path.join(releaseA, 'quenlor-31.36.0-linux-x86_64-portable.bin');
  const headers = execFileSync('readelf', ['-lW', program], { encoding: 'utf8' });
  const dynamic = execFileSync('readelf', ['-dW', program], { encoding: 'utf8' });
  const symbols = execFileSync('readelf', ['--dyn-syms', '-W', program], { encoding: 'utf8' });
  assert.match(headers, /GNU_RELRO/);
  assert.match(dynamic, /\(FLAGS\).*BIND_NOW/);
  assert.match(symbols, /__stack_chk_fail/);
  assert.match(symbols, /__\w+_chk@/, 'at least one fortified C library call');
});

test('B\'s manifest lists the Windows installer made elsewhere under both Windows keys, signed with the release key', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(releaseB, 'zelk_windows.json'), 'utf8'));
  const installer = 'Quenlor_31.37.0_x64-setup.exe';
  const checked = fs.mkdtempSync(path.join(home.home, 'manifest-'));
  for (const key of ['windows-x86_64-nsis', 'windows-x86_64']) {
    const entry = manifest.platforms[key];
    assert.ok(entry, `the manifest has ${key}`);
    assert.equal(entry.url, `https://127.0.0.1:${kPort}/${installer}`);
    fs.writeFileSync(path.join(checked, `${key}.minisig`), Buffer.from(entry.signature, 'base64'));
    execFileSync('minisign', ['-V', '-q', '-p', path.join(materials, 'key.pub'), '-m', path.join(releaseB, installer),
      '-x', path.join(checked, `${key}.minisig`)]);
  }
  assert.ok(manifest.platforms['linux-x86_64-portable'], 'the Linux entries stay');
});

test('a portable A updates itself to B: B replaces it on disk, starts, shows its home page and finds nothing newer', async () => {
  const installed = installPortable(releaseA, '31.36.0');
  const bytesA = fs.readFileSync(installed);
  const server = await serveRelease(releaseB);
  let pidsB = [];
  try {
    const reader = await launchReader(driverServer, home, installed);
    try {
      assert.equal(await answerPrompt(reader.driver), 'New version: 31.37.0 \n\nFixes');
      assert.equal(await answerPrompt(reader.driver), secondPrompt(kPortableCopy));  // accepts it
      const accepted = Date.now();
      const copy = path.join(home.home, 'Desktop', kPortableCopy);
      assert.deepEqual(fs.readFileSync(copy), fs.readFileSync(path.join(releaseB, kPortableBin)));
      assert.ok(fs.statSync(copy).mode & 0o100, 'the desktop copy can be run');

      assert.equal(await reader.waitForExit(20000), 0, 'A ends once B has started');
      assert.deepEqual(fs.readFileSync(installed), fs.readFileSync(path.join(releaseB, kPortableBin)), 'B is on disk');
      assert.notDeepEqual(fs.readFileSync(installed), bytesA);
      pidsB = await waitFor(() => { const pids = processesOf(installed); return pids.length ? pids : null; }, 'B to run');
      await waitFor(() => windowColours(pidsB[0]) > 64, "B's window to show its home page", 20000, 20);
      console.log(`# second prompt accepted to B's home page: ${Date.now() - accepted} ms`);
      // B's standard error is A's: its own update check finds nothing newer than itself.
      await waitFor(() => /\[Updater\] No updates available\n/.test(fs.readFileSync(reader.stderrFile, 'utf8')),
        "B's update check", 15000);
      const log = fs.readFileSync(reader.stderrFile, 'utf8');
      assert.equal(log.match(/\[Updater\] New version found: 31\.37\.0\n/g).length, 1, log);
      assert.deepEqual(fs.readdirSync(path.dirname(installed)).sort(), ['quenlor', 'quenlor-uninstall'],
        'nothing is left beside the program');
      assert.ok(server.served.filter((name) => name === kPortableBin).length >= 2, 'the installation downloads again');
    } finally {
      await reader.quit();
    }
  } finally {
    endProcesses(pidsB);
    await server.stop();
    fs.rmSync(path.join(home.home, 'Desktop', kPortableCopy), { force: true });
  }
});

test('a B whose signature does not match leaves A in place and running', async () => {
  const installed = installPortable(releaseA, '31.36.0');
  const bytesA = fs.readFileSync(installed);
  // The desktop copy's download is signed correctly; at installation the bytes are B's
  // executable with one byte changed, so B's signature does not match them.
  let downloads = 0;
  const server = await serveRelease(releaseB, (name, body) => {
    if (name !== kPortableBin) return body;
    downloads += 1;
    if (downloads === 1) return body;
    const changed = Buffer.from(body);
    changed[changed.length - 1] ^= 0xff;
    return changed;
  });
  try {
    const reader = await launchReader(driverServer, home, installed);
    try {
      assert.equal(await answerPrompt(reader.driver), 'New version: 31.37.0 \n\nFixes');
      assert.equal(await answerPrompt(reader.driver), secondPrompt(kPortableCopy));
      // Only the failure: no earlier word of a completed update.
      assert.equal(await answerPrompt(reader.driver), '安装失败: The signature verification failed');
      await sleep(500);
      assert.equal(reader.exitStatus(), null, 'A keeps running');
      assert.equal(await reader.driver.executeScript('return 1 + 1;'), 2);
      assert.deepEqual(fs.readFileSync(installed), bytesA, 'A is untouched on disk');
      assert.deepEqual(fs.readdirSync(path.dirname(installed)).sort(), ['quenlor', 'quenlor-uninstall']);
      await reader.driver.close();
      assert.equal(await reader.waitForExit(), 0);
    } finally {
      await reader.quit();
    }
  } finally {
    await server.stop();
    fs.rmSync(path.join(home.home, 'Desktop', kPortableCopy), { force: true });
  }
});

test('a Debian-packaged A hands B\'s verified package to the package installer and ends', async () => {
  const debA = path.join(releaseA, 'quenlor_31.36.0_amd64.deb');
  const debB = path.join(releaseB, 'quenlor_31.37.0_amd64.deb');
  const handed = path.join(work, 'handed-to-installer.deb');
  const status = path.join(work, 'stand-in-status');
  for (const file of [handed, status]) fs.rmSync(file, { force: true });
  execFileSync('apt-get', ['install', '-y', '-q', debA], { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' }, stdio: 'ignore' });
  const server = await serveRelease(releaseB);
  try {
    const reader = await launchReader(driverServer, home, '/usr/bin/quenlor');
    try {
      assert.equal(await answerPrompt(reader.driver), 'New version: 31.37.0 \n\nFixes');
      assert.equal(await answerPrompt(reader.driver), secondPrompt(kDebCopy));  // accepts it
      assert.deepEqual(fs.readFileSync(path.join(home.home, 'Desktop', kDebCopy)), fs.readFileSync(debB));
      assert.equal(await reader.waitForExit(20000), 0);
      await waitFor(() => fs.existsSync(status), 'the package installer to finish', 120000, 200);
      assert.deepEqual(fs.readFileSync(handed), fs.readFileSync(debB), "the installer was handed B's verified package");
      assert.equal(fs.readFileSync(status, 'utf8').trim(), '0', fs.readFileSync(path.join(work, 'stand-in-apt.log'), 'utf8'));
      assert.equal(execFileSync('dpkg-query', ['-W', '-f=${Version}', 'quenlor'], { encoding: 'utf8' }), '31.37.0');
    } finally {
      await reader.quit();
    }
  } finally {
    await server.stop();
    execFileSync('apt-get', ['remove', '--purge', '-y', '-q', 'quenlor'], { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' }, stdio: 'ignore' });
    fs.rmSync(path.join(home.home, 'Desktop', kDebCopy), { force: true });
  }
});

test('the installed Debian package starts and shows its home page', async () => {
  execFileSync('apt-get', ['install', '-y', '-q', path.join(releaseA, 'quenlor_31.36.0_amd64.deb')],
    { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' }, stdio: 'ignore' });
  try {
    const reader = await launchReader(driverServer, home, '/usr/bin/quenlor');
    try {
      await pageReady(reader.driver);
      assert.match(await reader.driver.executeScript('return location.href;'), /^quenlor:\/\/localhost\//);
      assert.ok(await reader.driver.executeScript('return document.body.innerText.length > 0;'));
    } finally {
      await reader.quit();
    }
  } finally {
    execFileSync('apt-get', ['remove', '--purge', '-y', '-q', 'quenlor'], { env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' }, stdio: 'ignore' });
  }
});
