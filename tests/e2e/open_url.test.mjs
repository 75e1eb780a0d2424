// open_url from the site: window "external" on the parsed address, one at a time, counted among
// the reader's windows, and with no grants of its own.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  invoke, openReader, pageReady, sleep, startOutsideServer, waitFor,
} from './harness.mjs';

let session;
let reader;
let driver;
let outside;
let mainHandle;

before(async () => {
  outside = await startOutsideServer();
  session = await openReader();
  ({ reader, driver } = session);
  mainHandle = await driver.getWindowHandle();
});

after(async () => {
  await session?.close();
  await outside?.stop();
});

async function externalHandle() {
  const handles = await waitFor(async () => {
    const all = await driver.getAllWindowHandles();
    return all.length === 2 ? all : null;
  }, 'the external window to be listed');
  return handles.find((handle) => handle !== mainHandle);
}

test('opens one external window on the address, refuses a second while it is open', async () => {
  assert.deepEqual(await invoke(driver, 'open_url', { url: `${outside.origin}/first` }), { ok: null });
  await waitFor(() => outside.requests.includes('/first'), 'the external window to load the address');
  const second = await invoke(driver, 'open_url', { url: `${outside.origin}/second` });
  assert.ok(second.err && second.err.includes('external'), JSON.stringify(second));
  await sleep(300);
  assert.ok(!outside.requests.includes('/second'));
});

test('the external window has the bridge but no commands and no grants', async () => {
  await driver.switchTo().window(await externalHandle());
  await pageReady(driver);
  assert.equal(await driver.getCurrentUrl(), `${outside.origin}/first`);
  for (const command of ['check_for_update', 'updater:check', 'open_url', 'window:title']) {
    assert.deepEqual(await invoke(driver, command, { url: `${outside.origin}/x` }),
      { err: `Command ${command} not allowed by ACL` }, command);
  }
  const label = await driver.executeScript('return window.__QUENLOR_INTERNALS__.metadata.currentWindow.label;');
  assert.equal(label, 'external');
});

// What a document reads of the site's index page and of a bridge answer, with fetch.
async function readSite() {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const read = (request) => request.then((response) => response.text()).then(
      (text) => 'read ' + text.length, (error) => 'refused ' + error.name);
    Promise.all([read(fetch('quenlor://localhost/index.html')),
                 read(fetch('quenlor-ipc://localhost/no_such_command', { method: 'POST', body: '{}' }))]).then(done);`);
}

test('an outside page in the external window reads neither the site nor the bridge; the site still does', async () => {
  await driver.switchTo().window(mainHandle);
  const [site, bridge] = await readSite();
  assert.match(site, /^read [1-9]\d+$/);
  assert.match(bridge, /^read [1-9]\d*$/);
  const external = await externalHandle();
  await driver.switchTo().window(external);
  await pageReady(driver);
  assert.equal(await driver.getCurrentUrl(), `${outside.origin}/first`);
  assert.deepEqual(await readSite(), ['refused TypeError', 'refused TypeError']);
});

test('after the external window is closed, open_url opens one again', async () => {
  await driver.close();
  await driver.switchTo().window(mainHandle);
  await waitFor(async () => (await driver.getAllWindowHandles()).length === 1, 'the external window to close');
  assert.deepEqual(await invoke(driver, 'open_url', { url: `${outside.origin}/third` }), { ok: null });
  await waitFor(() => outside.requests.includes('/third'), 'the new external window to load');
});

test('a bare host name is refused with the parser message', async () => {
  assert.deepEqual(await invoke(driver, 'open_url', { url: 'example.com' }), { err: 'relative URL without a base' });
});

test('the reader runs until its last window closes, then ends with status 0', async () => {
  const external = await externalHandle();
  await driver.close();  // window "main"
  await sleep(1000);
  assert.equal(reader.exitStatus(), null, 'the reader still runs while the external window is open');
  await driver.switchTo().window(external);
  await driver.close();
  assert.equal(await reader.waitForExit(), 0);
});
