// Window "main" reopens at the size and place it was closed at, fitted to the screen (Xvfb's
// 1920×1080, no window manager, so frame and window coincide); a first start, or a placement
// the reader cannot read, opens 1280×720 in the middle of the screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { invoke, launchReader, pageReady, startHomeAndDriver, waitFor } from './harness.mjs';

let shared;
before(async () => { shared = await startHomeAndDriver(); });
after(async () => { await shared?.stop(); });

const placementFile = () => path.join(shared.home.env.XDG_DATA_HOME, 'com.zelk.desktop', 'window-main');

async function start() {
  const reader = await launchReader(shared.server, shared.home);
  await pageReady(reader.driver);
  return reader;
}

async function placement(driver) {
  const [size, position] = await Promise.all([invoke(driver, 'window:inner_size', {}), invoke(driver, 'window:outer_position', {})]);
  return { ...size.ok, ...position.ok };
}

// Closes the window as its reader does, which ends the program.
async function closeWindow(reader) {
  await reader.driver.close();
  assert.equal(await reader.waitForExit(), 0);
  await reader.quit();
}

test('a first start opens 1280×720 centred, and the next start where the window was closed', async () => {
  fs.rmSync(placementFile(), { force: true });
  let reader = await start();
  assert.deepEqual(await placement(reader.driver), { width: 1280, height: 720, x: 320, y: 180 });
  await reader.driver.manage().window().setRect({ x: 100, y: 60, width: 1000, height: 600 });
  await waitFor(async () => (await placement(reader.driver)).width === 1000, 'the window to take its new size');
  await closeWindow(reader);

  reader = await start();
  try {
    assert.deepEqual(await placement(reader.driver), { width: 1000, height: 600, x: 100, y: 60 });
  } finally {
    await closeWindow(reader);
  }
});

test('a stored placement is fitted to the screen; one that cannot be read is a first start', async () => {
  const cases = [
    { stored: '1500 900 1000 600 0\n', expected: { width: 1000, height: 600, x: 920, y: 480 } },
    { stored: '5000 4000 3000 2000 0\n', expected: { width: 1920, height: 1080, x: 0, y: 0 } },
    { stored: 'not a placement', expected: { width: 1280, height: 720, x: 320, y: 180 } },
  ];
  for (const { stored, expected } of cases) {
    fs.mkdirSync(path.dirname(placementFile()), { recursive: true });
    fs.writeFileSync(placementFile(), stored);
    const reader = await start();
    try {
      assert.deepEqual(await placement(reader.driver), expected, JSON.stringify(stored));
    } finally {
      await closeWindow(reader);
    }
  }
});
