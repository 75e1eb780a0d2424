// Files dragged onto window "main" with the real pointer (a native drag from a small source
// window, moved by the X server's test extension): the page hears the bridge's drag events with
// the paths and the position in the window, and the web view never sees the file.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import {
  e2eBuildDir, openReader, siteOrigin, sleep, startOutsideServer, waitFor,
} from './harness.mjs';

const run = promisify(execFile);
const dragSource = path.join(e2eBuildDir, 'quenlor-drag-source');

let session;
let driver;
let outside;
let file;

before(async () => {
  outside = await startOutsideServer();
  session = await openReader();
  driver = session.driver;
  file = path.join(session.home.home, 'dropped notes.html');
  fs.writeFileSync(file, '<title>dropped</title><p>a file from the desktop</p>');
});

after(async () => {
  await session?.close();
  await outside?.stop();
});

// Listens to the bridge's drag events and to the document's own drag events (once per
// document; later calls only clear what was heard), and marks the document so that a replaced
// one shows.
async function watchDrags() {
  const failure = await driver.executeAsyncScript(`
    const done = arguments[0];
    window.__e2eMarker = true;
    window.__e2eDom = [];
    if (window.__e2eBridge) {
      window.__e2eBridge.length = 0;
      done(null);
      return;
    }
    window.__e2eBridge = [];
    for (const name of ['dragenter', 'dragover', 'drop']) {
      document.addEventListener(name, () => window.__e2eDom.push(name), true);
    }
    const names = ['drag-enter', 'drag-over', 'drag-drop', 'drag-leave'].map((n) => 'quenlor://' + n);
    Promise.all(names.map((name) => window.__QUENLOR__.event.listen(name, (message) => {
      window.__e2eBridge.push({ event: message.event, payload: message.payload });
    }))).then(() => done(null), (error) => done(String(error)));`);
  assert.equal(failure, null);
}

const bridgeEvents = () => driver.executeScript('return window.__e2eBridge;');

// A point of the web view as a point of the screen: the view fills the window.
async function screenPoint(x, y) {
  const rect = await driver.manage().window().getRect();
  return { x: rect.x + x, y: rect.y + y };
}

async function drag(to, leave, what = ['--file', file]) {
  const args = [...what, '--to', `${to.x},${to.y}`];
  if (leave) args.push('--leave');
  const { stdout } = await run(dragSource, args, { timeout: 30000 });
  const ended = stdout.match(/drag ended: (dropped|not taken)/);
  assert.ok(ended, stdout);
  return ended[1];
}

test('a dropped file is reported with its path and position and the page stays as it was', async () => {
  await watchDrags();
  const inView = { x: 400, y: 300 };
  assert.equal(await drag(await screenPoint(inView.x, inView.y), false), 'dropped');

  const events = await waitFor(async () => {
    const seen = await bridgeEvents();
    return seen.some((e) => e.event === 'quenlor://drag-drop') && seen;
  }, 'the drop event');
  const names = events.map((e) => e.event);
  assert.equal(names[0], 'quenlor://drag-enter');
  assert.equal(names.at(-1), 'quenlor://drag-drop');
  assert.ok(names.includes('quenlor://drag-over'), `moves over the view are reported: ${names}`);
  assert.ok(!names.includes('quenlor://drag-leave'), `a drop is not a leave: ${names}`);
  const enter = events[0].payload;
  const dropped = events.at(-1).payload;
  assert.deepEqual(enter.paths, [file]);
  assert.deepEqual(dropped.paths, [file]);
  for (const e of events.filter((e) => e.event !== 'quenlor://drag-enter')) {
    assert.deepEqual(Object.keys(e.payload.position).sort(), ['x', 'y']);
  }
  assert.ok(Math.abs(dropped.position.x - inView.x) <= 2 && Math.abs(dropped.position.y - inView.y) <= 2,
    `drop position ${JSON.stringify(dropped.position)} is the pointer's place in the window`);

  // The web view neither opened the file nor handed the drag to the page's own listeners.
  assert.equal(await driver.getCurrentUrl(), `${siteOrigin}/`);
  assert.equal(await driver.executeScript('return window.__e2eMarker === true;'), true);
  assert.deepEqual(await driver.executeScript('return window.__e2eDom;'), []);
});

test('a file dragged over the window and taken away again is reported as having left', async () => {
  await watchDrags();
  await drag(await screenPoint(500, 200), true);

  const events = await waitFor(async () => {
    const seen = await bridgeEvents();
    return seen.some((e) => e.event === 'quenlor://drag-leave') && seen;
  }, 'the leave event');
  const names = events.map((e) => e.event);
  assert.equal(names[0], 'quenlor://drag-enter');
  assert.deepEqual(events[0].payload.paths, [file]);
  assert.equal(names.at(-1), 'quenlor://drag-leave');
  assert.ok(!names.includes('quenlor://drag-drop'), `nothing was dropped: ${names}`);
  assert.equal(await driver.getCurrentUrl(), `${siteOrigin}/`);
  assert.equal(await driver.executeScript('return window.__e2eMarker === true;'), true);
});

test('a dragged link is neither reported nor followed', async () => {
  await watchDrags();
  const link = `${outside.origin}/outside.html`;
  assert.equal(await drag(await screenPoint(600, 400), false, ['--uri', link]), 'not taken');
  await sleep(500);
  assert.deepEqual(await bridgeEvents(), []);
  assert.equal(await driver.getCurrentUrl(), `${siteOrigin}/`);
  assert.equal(await driver.executeScript('return window.__e2eMarker === true;'), true);
  assert.deepEqual(outside.requests, []);
});
