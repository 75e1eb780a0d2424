// Update checks that wait on the network hold no thread of the reader: with twenty
// `check_for_update` calls stuck on an update server that accepts and never answers, `open_url`
// still answers at once, and closing the windows still ends the reader with status 0.
import assert from 'node:assert/strict';
import { once } from 'node:events';
import net from 'node:net';
import { after, before, test } from 'node:test';
import { invoke, openReader, startOutsideServer, waitFor } from './harness.mjs';

// The end-to-end build's primary update endpoint (see scripts/test).
const kStalledUpdatePort = Number(process.env.QUENLOR_E2E_UPDATE_PORT);
const kChecks = 20;

let stalled;
let sockets;
let outside;
let session;

before(async () => {
  sockets = [];
  stalled = net.createServer((socket) => sockets.push(socket));  // accepts, never answers
  stalled.listen(kStalledUpdatePort, '127.0.0.1');
  await once(stalled, 'listening');
  outside = await startOutsideServer();
  session = await openReader();
});

after(async () => {
  await session?.close();
  await outside?.stop();
  for (const socket of sockets ?? []) socket.destroy();
  stalled?.close();
});

test('twenty hung update checks leave open_url answering at once and the close prompt', async () => {
  const { driver, reader } = session;
  // Started, not awaited: each stays pending while its check waits on the silent server.
  await driver.executeScript(`
    window.__checks = [];
    for (let i = 0; i < arguments[0]; i += 1) {
      window.__QUENLOR__.invoke('check_for_update', {}).then(
        (value) => window.__checks.push({ ok: value }), (error) => window.__checks.push({ err: String(error) }));
    }`, kChecks);
  await waitFor(() => sockets.length >= kChecks, `${kChecks} checks to reach the update server`, 15000);

  const started = Date.now();
  const opened = await invoke(driver, 'open_url', { url: `${outside.origin}/while-checks-wait` });
  const took = Date.now() - started;
  assert.deepEqual(opened, { ok: null });
  console.log(`# open_url answered in ${took} ms with ${sockets.length} update connections waiting`);
  assert.ok(took < 5000, `open_url took ${took} ms`);
  await waitFor(() => outside.requests.includes('/while-checks-wait'), 'the external window to load');
  assert.deepEqual(await driver.executeScript('return window.__checks;'), [], 'the checks are still waiting');

  const main = await driver.getWindowHandle();
  const external = (await driver.getAllWindowHandles()).find((handle) => handle !== main);
  await driver.switchTo().window(external);
  await driver.close();
  await driver.switchTo().window(main);
  await waitFor(async () => (await driver.getAllWindowHandles()).length === 1, 'the external window to close');
  const closed = Date.now();
  await driver.close();
  assert.equal(await reader.waitForExit(10000), 0);
  const ended = Date.now() - closed;
  console.log(`# the reader ended ${ended} ms after its last window closed`);
  // A reader that waited for the hung checks would end only at their time limits (30 s and
  // more); the bound leaves room for a loaded machine (about 70 ms on an idle one, 3 s seen
  // beside two builds).
  assert.ok(ended < 5000, `ended ${ended} ms after the close`);
});
