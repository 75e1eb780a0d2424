// The whole update flow in the real window, against a loopback HTTPS update server: the first
// prompt, the verified desktop copy with the second prompt, the verified installation that
// starts the installer and ends the reader with status 0, and a bad signature that is reported
// while the reader keeps running. The end-to-end build compiles in the update materials made by
// make_update_materials.sh: its endpoints, test CA and signing key (see scripts/test).
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  answerPrompt, e2eBuildDir, launchReader, makeHome, nextDialog, pageReady, sleep, startDriver, waitFor,
} from './harness.mjs';

const kUpdatePort = Number(process.env.QUENLOR_E2E_UPDATE_PORT);
const materials = path.join(e2eBuildDir, 'update-materials');
const kFileName = 'Quenlor_31.37.0_x64-setup.exe';
const kSecondPrompt = `✅ 已保存安装包到桌面:\n${kFileName}\n\n是否立即安装？`;

function buildUsesMaterials() {
  try {
    const cache = fs.readFileSync(path.join(e2eBuildDir, 'CMakeCache.txt'), 'utf8');
    return cache.includes(`QUENLOR_UPDATE_EXTRA_CA:FILEPATH=${path.join(materials, 'ca.pem')}`);
  } catch {
    return false;
  }
}
const skip = buildUsesMaterials() ? false : 'the end-to-end build does not compile in the update materials';

let work;
let home;
let driverServer;

before(async () => {
  if (skip) return;
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlor-e2e-update-'));
  home = makeHome();
  driverServer = await startDriver(home.env);
});

after(async () => {
  await driverServer?.stop();
  home?.remove();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// base64 of the signature file minisign writes for `file` with the build's signing key; its
// trusted comment names the version the reader will take it for.
function sign(file, version = '31.37.0') {
  const signature = `${file}.minisig`;
  const comment = `timestamp:1765000000\tfile:${path.basename(file)}\tversion:${version}`;
  execFileSync('minisign', ['-S', '-s', path.join(materials, 'key.sec'), '-m', file, '-x', signature, '-t', comment],
    { stdio: 'ignore' });
  return fs.readFileSync(signature).toString('base64');
}

// A ZIP holding "setup.exe": a shell script that records its arguments, one a line.
function makeInstaller(name) {
  const folder = fs.mkdtempSync(path.join(work, `${name}-`));
  const argsFile = path.join(folder, 'args.txt');
  const exe = path.join(folder, 'setup.exe');
  fs.writeFileSync(exe, `#!/bin/sh\nprintf '%s\\n' "$@" > '${argsFile}.part' && mv '${argsFile}.part' '${argsFile}'\n`,
    { mode: 0o755 });
  const zip = path.join(folder, 'installer.zip');
  execFileSync('zip', ['-q', '-j', zip, exe]);
  const other = path.join(folder, 'other.bin');
  fs.writeFileSync(other, 'not the installer');
  return { argsFile, bytes: fs.readFileSync(zip), signature: sign(zip), otherSignature: sign(other) };
}

// The update server at the build's primary endpoint. `signatureFor(n)` gives the manifest's
// signature once the installer has been served n times; the manifest waits for `gate`. `notes` are the
// manifest's release notes.
async function startUpdateServer(installer, signatureFor, { gate = Promise.resolve(), notes = 'Fixes' } = {}) {
  let served = 0;
  const server = https.createServer({
    key: fs.readFileSync(path.join(materials, 'server.key')),
    cert: fs.readFileSync(path.join(materials, 'server.pem')),
  }, (request, response) => {
    if (request.url === '/zelk_windows.json') {
      gate.then(() => {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({
          version: '31.37.0',
          notes,
          pub_date: '2026-12-15T10:00:00Z',
          url: `https://127.0.0.1:${kUpdatePort}/installer.zip`,
          signature: signatureFor(served),
        }));
      });
    } else if (request.url === '/installer.zip') {
      served += 1;
      response.writeHead(200, { 'Content-Type': 'application/zip' });
      response.end(installer.bytes);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  server.listen(kUpdatePort, '127.0.0.1');
  await once(server, 'listening');
  return {
    served: () => served,
    async stop() {
      server.closeAllConnections();
      server.close();
    },
  };
}

// Runs `body` with a fresh reader; on failure the reader's standard error joins the error, and
// the session always ends so the next test can start one.
async function withReader(body) {
  const reader = await launchReader(driverServer, home);
  try {
    // No waiting for the page through scripts here: a script run while the first prompt is open
    // meets an open dialog and fails.
    await body(reader);
  } catch (error) {
    const log = fs.existsSync(reader.stderrFile) ? fs.readFileSync(reader.stderrFile, 'utf8') : '';
    error.message += `\nreader's standard error:\n${log}`;
    throw error;
  } finally {
    await reader.quit();
  }
}

const desktopCopy = () => path.join(home.home, 'Desktop', kFileName);

test('accepting both prompts saves the desktop copy, starts the verified installer and ends with 0', { skip }, async () => {
  const installer = makeInstaller('good');
  const server = await startUpdateServer(installer, () => installer.signature);
  try {
    await withReader(async (reader) => {
      assert.equal(await answerPrompt(reader.driver), 'New version: 31.37.0 \n\nFixes');
      assert.equal(await answerPrompt(reader.driver), kSecondPrompt);
      assert.deepEqual(fs.readFileSync(desktopCopy()), installer.bytes);
      await waitFor(() => fs.existsSync(installer.argsFile), 'the installer to start', 15000);
      assert.equal(fs.readFileSync(installer.argsFile, 'utf8'), '/P\n/R\n/UPDATE\n/ARGS\n');
      assert.equal(await reader.waitForExit(10000), 0);
      assert.equal(server.served(), 2, 'the installation downloads again');
      const log = fs.readFileSync(reader.stderrFile, 'utf8');
      assert.match(log, /\[Updater\] Checking for updates\.\.\.\n/);
      assert.match(log, /\[Updater\] New version found: 31\.37\.0\n/);
    });
  } finally {
    await server.stop();
    fs.rmSync(desktopCopy(), { force: true });
  }
});

test('declining the second prompt keeps the desktop copy and claims no update', { skip }, async () => {
  const installer = makeInstaller('declined');
  const server = await startUpdateServer(installer, () => installer.signature);
  try {
    await withReader(async (reader) => {
      assert.equal(await answerPrompt(reader.driver), 'New version: 31.37.0 \n\nFixes');
      assert.equal(await answerPrompt(reader.driver, false), kSecondPrompt);
      // Any later dialog (it used to say the update was complete) would end this script's wait.
      assert.equal(await reader.driver.executeAsyncScript(
        'const done = arguments[0]; setTimeout(() => done(document.readyState), 1500);'), 'complete');
      assert.ok(fs.existsSync(desktopCopy()), 'the desktop copy stays');
      assert.equal(server.served(), 1, 'nothing is downloaded for an installation');
      assert.equal(reader.exitStatus(), null);
    });
  } finally {
    await server.stop();
    fs.rmSync(desktopCopy(), { force: true });
  }
});

test('the first prompt waits until the page under it has finished loading', { skip }, async () => {
  const installer = makeInstaller('loading');
  // The update server answers once the window shows the loading page, however slowly it starts.
  let navigated;
  const server = await startUpdateServer(installer, () => installer.signature, {
    gate: new Promise((resolve) => { navigated = resolve; }),
  });
  // A page whose one image is held back: its load does not end until the test lets it.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const page = http.createServer((request, response) => {
    if (request.url === '/held.png') {
      navigated();  // the loading page is the window's document now
      held.then(() => { response.writeHead(404); response.end(); });
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end('<!DOCTYPE html><title>loading</title><p>still loading</p><img src="/held.png">');
  });
  page.listen(0, '127.0.0.1');
  await once(page, 'listening');
  try {
    await withReader(async (reader) => {
      await reader.driver.executeScript('location.href = arguments[0];', `http://127.0.0.1:${page.address().port}/`);
      await waitFor(() => fs.readFileSync(reader.stderrFile, 'utf8').includes('[Updater] New version found: 31.37.0'),
        'the update check to find 31.37.0', 15000);
      await assert.rejects(nextDialog(false, 1500), /no dialog of the reader appeared/);
      release();
      assert.equal(await answerPrompt(reader.driver, false), 'New version: 31.37.0 \n\nFixes');
    });
  } finally {
    navigated();
    release();
    page.closeAllConnections();
    page.close();
    await server.stop();
  }
});

test('what a page stored just before the installation is on disk at the next start', { skip }, async () => {
  const installer = makeInstaller('stored');
  const server = await startUpdateServer(installer, () => installer.signature);
  try {
    await withReader(async (reader) => {
      await answerPrompt(reader.driver, false);  // the startup prompt: not now
      await reader.driver.executeScript(
        "localStorage.setItem('quenlor-e2e-kept', 'yes'); window.__QUENLOR__.invoke('do_install_update');");
      await waitFor(() => fs.existsSync(installer.argsFile), 'the installer to start', 15000);
      assert.equal(await reader.waitForExit(10000), 0);
    });
    await withReader(async (reader) => {
      await answerPrompt(reader.driver, false);
      assert.equal(await reader.driver.executeScript("return localStorage.getItem('quenlor-e2e-kept');"), 'yes');
    });
  } finally {
    await server.stop();
  }
});

test('a bad signature at installation is shown after "安装失败: " and the reader keeps running', { skip }, async () => {
  const installer = makeInstaller('tampered');
  // The desktop copy is signed correctly; by the time of the installation the record is not.
  const server = await startUpdateServer(installer, (served) => (served === 0 ? installer.signature : installer.otherSignature));
  try {
    await withReader(async (reader) => {
      assert.equal(await answerPrompt(reader.driver), 'New version: 31.37.0 \n\nFixes');
      assert.equal(await answerPrompt(reader.driver), kSecondPrompt);
      // Only the failure: no earlier word of a completed update.
      assert.equal(await answerPrompt(reader.driver), '安装失败: The signature verification failed');
      await sleep(500);
      assert.equal(reader.exitStatus(), null, 'the reader must keep running');
      assert.equal(await reader.driver.executeScript('return 1 + 1;'), 2);
      assert.ok(!fs.existsSync(installer.argsFile), 'nothing was started');
      await reader.driver.close();
      assert.equal(await reader.waitForExit(), 0);
    });
  } finally {
    await server.stop();
    fs.rmSync(desktopCopy(), { force: true });
  }
});

test('an installer whose signature fails is not saved on the desktop', { skip }, async () => {
  const installer = makeInstaller('unsigned');
  const server = await startUpdateServer(installer, () => installer.otherSignature);
  try {
    await withReader(async (reader) => {
      assert.equal(await answerPrompt(reader.driver), 'New version: 31.37.0 \n\nFixes');
      assert.equal(await answerPrompt(reader.driver), 'Download failed: The signature verification failed');
      assert.ok(!fs.existsSync(desktopCopy()));
      assert.equal(reader.exitStatus(), null);
      await reader.driver.close();
      assert.equal(await reader.waitForExit(), 0);
    });
  } finally {
    await server.stop();
  }
});

// Release notes of 900 KiB, on one line or as 184,320 short lines, once hid the first prompt
// for many seconds or for good: the prompt shows their beginning, then "…", as soon as it would
// with short notes (the same 20 s bound as every prompt here).
test('very long release notes are cut in the first prompt, which still appears', { skip }, async () => {
  const installer = makeInstaller('notes');
  const shapes = [
    ['one line', 'x'.repeat(900 * 1024), `${'x'.repeat(4096)}…`],
    ['short lines', 'fix\n'.repeat(184320), `${Array(40).fill('fix').join('\n')}…`],
  ];
  for (const [shape, notes, shown] of shapes) {
    const server = await startUpdateServer(installer, () => installer.signature, { notes });
    try {
      await withReader(async (reader) => {
        assert.equal(await answerPrompt(reader.driver, false), `New version: 31.37.0 \n\n${shown}`, shape);
        assert.equal(await reader.driver.executeScript('return 1 + 1;'), 2);
      });
    } finally {
      await server.stop();
    }
  }
});

// A portable copy in a folder of its own as an update leaves it while it watches: the end-to-end
// reader as the new version in place, a shell script as the old one under its hidden second
// name, and the start marker naming both.
function portableUpdateLeftBehind(name) {
  const bin = fs.mkdtempSync(path.join(work, `${name}-`));
  const program = path.join(bin, 'quenlor');
  fs.copyFileSync(path.join(e2eBuildDir, 'quenlor'), program);
  fs.chmodSync(program, 0o755);
  const ran = `${bin}-old-ran`;
  const oldProgram = `#!/bin/sh\necho "$@" > '${ran}'\n`;
  fs.writeFileSync(path.join(bin, '.quenlor-old-k3v9qa'), oldProgram, { mode: 0o755 });
  const marker = path.join(bin, '.quenlor-update-unconfirmed');
  fs.writeFileSync(marker, '.quenlor-old-k3v9qa\n.quenlor-new-p2m7xz\n');
  return { bin, program, marker, ran, oldProgram };
}

test('a portable new version is confirmed by its first shown page, and the old file goes', { skip }, async () => {
  const update = portableUpdateLeftBehind('confirmed');
  // The reader that replaced its file holds the marker locked while it watches (flock(2), as flock(1) takes it).
  const locked = `${update.bin}-locked`;
  const watcher = spawn('flock', [update.marker, '-c', `touch '${locked}'; exec sleep 60`], { stdio: 'ignore' });
  try {
    await waitFor(() => fs.existsSync(locked), 'the watcher to hold the marker');
    const reader = await launchReader(driverServer, home, update.program);
    try {
      await pageReady(reader.driver);
      await waitFor(() => !fs.existsSync(update.marker), 'the start marker to go', 15000);
      assert.deepEqual(fs.readdirSync(update.bin), ['quenlor'], 'the kept old file goes with the marker');
      assert.deepEqual(fs.readFileSync(update.program), fs.readFileSync(path.join(e2eBuildDir, 'quenlor')));
    } finally {
      await reader.quit();
    }
  } finally {
    watcher.kill();
  }
});

test('a portable update left unconfirmed is rolled back by the next start, which runs the old version', { skip }, () => {
  const update = portableUpdateLeftBehind('unconfirmed');
  fs.writeFileSync(path.join(update.bin, '.quenlor-new-p2m7xz'), 'the new file as a crash left it');
  // Nobody holds the marker: the reader that watched was closed. The new file is in place.
  const started = spawnSync(update.program, ['--from', 'the next start'],
    { env: { ...process.env, ...home.env }, timeout: 20000, encoding: 'utf8' });
  assert.equal(started.status, 0, started.stderr);
  assert.match(started.stderr, /\[Updater\] the new version was never confirmed; the previous version is back in place\n/);
  assert.equal(fs.readFileSync(update.ran, 'utf8'), '--from the next start\n', 'the old version ran in its place');
  assert.deepEqual(fs.readdirSync(update.bin), ['quenlor']);
  assert.equal(fs.readFileSync(update.program, 'utf8'), update.oldProgram);
});

