// The reader's life: storage kept across runs in the XDG data folder, and a prompt end with
// status 0 even while the startup update check waits on an update server that never answers.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { spawn } from 'node:child_process';
import { launchReader, makeHome, pageReady, readerBinary, startDriver, waitFor } from './harness.mjs';

// The end-to-end build's update endpoints point here (see scripts/test).
const kStalledUpdatePort = Number(process.env.QUENLOR_E2E_UPDATE_PORT);

let home;
let server;

before(async () => {
  home = makeHome();
  server = await startDriver(home.env);
});

after(async () => {
  await server?.stop();
  home?.remove();
});

test('local storage outlives the run, kept under the XDG data folder', async () => {
  const first = await launchReader(server, home);
  await pageReady(first.driver);
  await first.driver.executeScript('localStorage.setItem("e2e-kept", "across runs");');
  await first.driver.close();
  assert.equal(await first.waitForExit(), 0);
  assert.ok(fs.existsSync(path.join(home.env.XDG_DATA_HOME, 'com.zelk.desktop')));

  const second = await launchReader(server, home);
  await pageReady(second.driver);
  assert.equal(await second.driver.executeScript('return localStorage.getItem("e2e-kept");'), 'across runs');
  await second.driver.close();
  assert.equal(await second.waitForExit(), 0);
});

test('closing the window ends the reader at once while the update check waits on the network', async () => {
  const sockets = [];
  const stalled = net.createServer((socket) => sockets.push(socket));  // accepts, never answers
  stalled.listen(kStalledUpdatePort, '127.0.0.1');
  await once(stalled, 'listening');
  try {
    const reader = await launchReader(server, home);
    await pageReady(reader.driver);
    await waitFor(() => sockets.length > 0, 'the startup update check to reach the update server', 10000);
    const closed = Date.now();
    await reader.driver.close();
    assert.equal(await reader.waitForExit(5000), 0);
    assert.ok(Date.now() - closed < 3000, `ended ${Date.now() - closed} ms after the close`);
    const log = fs.readFileSync(reader.stderrFile, 'utf8');
    assert.match(log, /\[Updater\] /);
  } finally {
    for (const socket of sockets) socket.destroy();
    stalled.close();
  }
});

test('a start-up failure ends the reader with status 101 and a message', async () => {
  // Without a display the application cannot be built.
  const env = { ...process.env, ...home.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(readerBinary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const [status] = await once(child, 'exit');
  assert.equal(status, 101);
  assert.match(errors, /running application/);
});
