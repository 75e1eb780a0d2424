// Shared harness of the desktop end-to-end tests: WebKitWebDriver driving the real reader
// window (a build with automation allowed) under Xvfb, with a throw-away home folder so the web
// view's storage starts empty, and loopback servers for outside pages.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Capabilities, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
export const e2eBuildDir = process.env.QUENLOR_E2E_BUILD_DIR || path.join(repoRoot, 'build-e2e');
export const readerBinary = path.join(e2eBuildDir, 'quenlor');
export const siteOrigin = 'quenlor://localhost';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

// Polls `probe` until it returns a truthy value; throws with `what` after `timeout` ms.
export async function waitFor(probe, what, timeout = 10000, interval = 50) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await sleep(interval);
  }
  throw new Error(`timed out waiting for ${what} (last: ${last})`);
}

// A home folder of its own: the reader keeps its web storage under $XDG_DATA_HOME, and its
// temporary files (an installer's working folder) go to the home's tmp.
export function makeHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlor-e2e-'));
  for (const dir of ['data', 'cache', 'config', 'Desktop', 'tmp']) fs.mkdirSync(path.join(home, dir));
  return {
    home,
    env: {
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      TMPDIR: path.join(home, 'tmp'),
    },
    // The web engine's helper processes may still be writing their caches for a moment after
    // the reader has ended. Each try removes whatever is there by then: rmSync's own retries
    // only try the emptied folder again, so one file written after its first pass made them
    // sleep for minutes (a longer sleep each time) and fail anyway. A folder still busy after
    // five seconds is left, and said so.
    remove() {
      for (let attempt = 1; ; attempt++) {
        try {
          fs.rmSync(home, { recursive: true, force: true });
          return;
        } catch (error) {
          if (attempt === 20) {
            console.warn(`# could not remove ${home}: ${error.message}`);
            return;
          }
          Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 250);
        }
      }
    },
  };
}

// WebKitWebDriver on a free loopback port; the reader it starts inherits `env`.
export async function startDriver(env = {}) {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const url = `http://127.0.0.1:${port}`;
  await waitFor(async () => {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${errors}`);
    const response = await fetch(`${url}/status`);
    return response.ok;
  }, 'WebKitWebDriver');
  return {
    url,
    // A driver whose browser has stopped answering may not end on SIGTERM: SIGKILL after 5 s.
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = once(child, 'exit');
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
        await exited;
        clearTimeout(timer);
      }
    },
  };
}

// A home folder and a driver for a test file that starts the reader itself, one call ending both.
export async function startHomeAndDriver() {
  const home = makeHome();
  const server = await startDriver(home.env);
  return {
    home,
    server,
    async stop() {
      await server.stop();
      home.remove();
    },
  };
}

let launches = 0;

// Starts the reader (the end-to-end build's, or `binary`) through the driver. The driver runs a
// small wrapper that records the reader's exit status, which the driver itself never reports.
export async function launchReader(driverServer, home, binary = readerBinary) {
  launches += 1;
  const statusFile = path.join(home.home, `status-${launches}`);
  const pidFile = path.join(home.home, `pid-${launches}`);
  const wrapper = path.join(home.home, `reader-${launches}.sh`);
  // The driver ends a session by signalling the program it started: pass that on to the reader.
  fs.writeFileSync(wrapper, [
    '#!/bin/sh',
    `"${binary}" 2>>"${home.home}/stderr-${launches}.log" &`,
    'pid=$!',
    `echo $pid > "${pidFile}"`,
    "trap 'kill $pid 2>/dev/null' TERM INT",
    'wait $pid',
    `echo $? > "${statusFile}"`,
    '',
  ].join('\n'));
  fs.chmodSync(wrapper, 0o755);
  // The web view trusts the loopback test server certificate of the end-to-end materials for
  // 127.0.0.1 (the HTTPS speech stand-in), as a reader's system trusts a real service's.
  const browserOptions = { binary: wrapper, args: [] };
  const serverCertificate = path.join(e2eBuildDir, 'update-materials', 'server.pem');
  if (fs.existsSync(serverCertificate)) browserOptions.certificates = [{ host: '127.0.0.1', certificateFile: serverCertificate }];
  const capabilities = new Capabilities({ 'webkitgtk:browserOptions': browserOptions });
  const driver = await WebDriver.createSession(new Executor(new HttpClient(driverServer.url)), capabilities);
  await driver.manage().setTimeouts({ script: 15000, pageLoad: 15000 });
  return {
    driver,
    statusFile,
    stderrFile: path.join(home.home, `stderr-${launches}.log`),
    // The reader's exit status once it has ended, or null while it runs.
    exitStatus() {
      return fs.existsSync(statusFile) ? Number(fs.readFileSync(statusFile, 'utf8').trim()) : null;
    },
    async waitForExit(timeout = 10000) {
      await waitFor(() => fs.existsSync(statusFile) && fs.readFileSync(statusFile, 'utf8').trim() !== '', 'the reader to end', timeout);
      return this.exitStatus();
    },
    // A web process that has stopped answering leaves the driver's quit waiting for good: after
    // 15 s the reader is ended the hard way, so that a test that failed on it does not also hang.
    async quit() {
      let timer;
      const quitting = driver.quit().then(() => true, () => true);  // the reader may have ended already
      const gaveUp = new Promise((resolve) => { timer = setTimeout(() => resolve(false), 15000); });
      const quit = await Promise.race([quitting, gaveUp]);
      clearTimeout(timer);
      if (!quit && fs.existsSync(pidFile)) {
        try { process.kill(Number(fs.readFileSync(pidFile, 'utf8')), 'SIGKILL'); } catch { /* ended meanwhile */ }
      }
    },
  };
}

// A home folder, a driver and the reader on its home page, with one call to end them all.
// `prepare(home)` may set the home folder up first and returns more environment for the reader.
export async function openReader({ prepare = () => ({}) } = {}) {
  const session = { home: makeHome() };
  const env = { ...session.home.env, ...prepare(session.home) };
  session.close = async () => {
    await session.reader?.quit();
    // The web view's processes may still be writing storage into the home folder until then.
    await session.reader?.waitForExit().catch(() => {});
    await session.server?.stop();
    session.home.remove();
  };
  session.server = await startDriver(env);
  session.reader = await launchReader(session.server, session.home);
  session.driver = session.reader.driver;
  await pageReady(session.driver);
  return session;
}

// Ends the reader of an openReader() session the way a reader closes it and starts it again
// with the same home folder, so that what the web view stored must come back from disk.
export async function restartReader(session) {
  await session.reader.quit();
  await session.reader.waitForExit();
  session.reader = await launchReader(session.server, session.home);
  session.driver = session.reader.driver;
  await pageReady(session.driver);
  return session.driver;
}

// The address of the first day page in the current page's menu.
export async function firstDayAddress(driver) {
  return driver.executeScript('return document.querySelector(".summary li.menu-item-object-post > a").getAttribute("href");');
}

// Waits until the current document has loaded and has the page bridge.
export async function pageReady(driver) {
  await waitFor(() => driver.executeScript(
    'return document.readyState === "complete" && typeof window.__QUENLOR__ === "object";'), 'the page');
}

// Once the site's start is done, the work that waits for the first paint too (the notes' marks
// and selection bar, the kept answers' control …): the root element says so.
export async function siteReady(driver) {
  await waitFor(() => driver.executeScript('return document.documentElement.hasAttribute("data-site-ready");'),
    'the site\'s start');
}

// Opens a site page and waits until the book runtime has made its toolbar and the site's start
// is done.
export async function openSitePage(driver, address) {
  await driver.get(siteOrigin + address);
  await pageReady(driver);
  await waitFor(() => driver.executeScript('return !!document.querySelector(".opencc-btn");'), 'the toolbar');
  await siteReady(driver);
}

// Calls the page bridge from the current document: { ok: value } or { err: text }.
export async function invoke(driver, command, args) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__QUENLOR__.invoke(arguments[0], arguments[1]).then(
      (value) => done({ ok: value === undefined ? null : value }),
      (error) => done({ err: String(error) }));`, command, args);
}

// A loopback web server with a few plain pages; it records the paths it was asked for.
export async function startOutsideServer() {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(`<!DOCTYPE html><html><head><title>Outside ${request.url}</title></head>` +
      `<body><h1 id="outside">outside page</h1></body></html>`);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    async stop() {
      server.closeAllConnections();
      server.close();
    },
  };
}

// Waits for the reader's next dialog and answers it: accepting presses "确定", dismissing
// "取消" (or "确定" when it is the only button). The dialog is found through the accessibility
// bus, as a screen reader finds it (scripts/test runs the tests in a D-Bus session of their own).
// Resolves to { title, text, buttons }.
export async function nextDialog(accept = true, timeout = 20000) {
  const child = spawn('/usr/bin/python3', [path.join(here, 'dialogs.py'), accept ? 'accept' : 'dismiss', String(timeout)],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  let errors = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const [status] = await once(child, 'exit');
  if (status !== 0) throw new Error(`no dialog answered: ${errors.trim()}`);
  return JSON.parse(output);
}

// Answers the reader's next dialog as nextDialog() does; returns its text.
export async function answerPrompt(driver, accept = true, timeout = 20000) {
  return (await nextDialog(accept, timeout)).text;
}
