// Read-aloud on a poor connection in the reader's window: answers kept in the site origin's
// IndexedDB under the private scheme, this week's answers fetched ahead, and every day page of
// the week then played after a restart with the HTTPS speech stand-ins stopped; the pause and
// speed bar.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { silentMp3 } from '../site/speech-server.mjs';
import { openReader, pageReady, restartReader, siteOrigin, waitFor } from './harness.mjs';
import { builtSpeechSettings, startSpeechStandIns } from './speech_settings.mjs';

const BUTTON = 'a[aria-label="语音播报"]';

let session;

before(async () => {
  session = await openReader();
});

after(async () => {
  await session?.close();
});

async function openPage(address) {
  await session.driver.get(siteOrigin + address);
  await pageReady(session.driver);
  await waitFor(() => session.driver.executeScript(`return !!document.querySelector('${BUTTON}');`), 'the toolbar');
}

const text = (selector) => session.driver.executeScript(`return document.querySelector('${selector}').textContent.trim();`);
const keptCount = () => session.driver.executeAsyncScript(
  'window.quenlorSite.readAloudCache.usage().then((usage) => arguments[0](usage.count));');

async function readAloud() {
  await session.driver.findElement({ css: BUTTON }).click();
  let shown = '';
  await waitFor(async () => (shown = await text(BUTTON)) === '停止', 'playback', 20000).catch((error) => {
    throw new Error(`${error.message}; the button says "${shown}"`);
  });
}

test('kept answers and the week fetched ahead play after a restart with the speech stand-ins stopped', async (t) => {
  await openPage('/');
  const settings = await builtSpeechSettings(session.driver);
  if (!settings) {
    assert.ok(!process.env.QUENLOR_E2E_SPEECH_PORT, 'the end-to-end build names loopback speech endpoints');
    t.skip('the packed site names no loopback speech endpoints (scripts/test builds one that does)');
    return;
  }
  const standIns = await startSpeechStandIns(settings, { body: silentMp3(20) });
  let week = [];
  const posts = () => standIns.reduce((sum, server) => sum + server.requests.filter((r) => r.method === 'POST').length, 0);
  try {
    const day = new URL(await session.driver.executeScript(
      'return document.querySelector(".summary li.menu-item-object-post > a").href;')).pathname;
    await openPage(day);
    await readAloud();
    assert.equal(posts(), 1);
    await waitFor(async () => (await keptCount()) === 1, 'the answer kept');

    // The bar: pause keeps the place, the speed is the page's choice.
    await session.driver.findElement({ css: '.read-aloud-pause' }).click();
    await waitFor(async () => (await text('.read-aloud-pause')) === '继续', 'paused');
    assert.equal(await text(BUTTON), '停止');
    await session.driver.findElement({ css: '.read-aloud-pause' }).click();
    await waitFor(async () => (await text('.read-aloud-pause')) === '暂停', 'resumed');
    await session.driver.findElement({ css: '.read-aloud-rate[data-rate="1.25"]' }).click();
    assert.equal(await session.driver.executeScript('return localStorage.getItem("readAloudSpeed");'), '1.25');
    await session.driver.findElement({ css: BUTTON }).click();
    await waitFor(async () => (await text(BUTTON)) === '', 'stopped');

    // The week ahead: the five other day pages, this one being kept already.
    await session.driver.findElement({ css: 'a.read-aloud-week' }).click();
    await waitFor(async () => (await text('a.read-aloud-week')) === '已下载', 'the week kept', 60000);
    assert.equal(posts(), 6);
    assert.equal(await keptCount(), 6);
    week = await session.driver.executeScript(`return [...document.querySelector('.book-summary li.current-menu-item')
      .parentElement.children].map((item) => new URL(item.querySelector('a').href).pathname);`);
    assert.equal(week.length, 6);
  } finally {
    await Promise.all(standIns.map((server) => server.close()));
  }

  await restartReader(session);
  await openPage(week[0]);
  assert.equal(await keptCount(), 6, 'the answers kept across the restart');
  for (const address of week) {
    await openPage(address);
    await session.driver.executeScript(`const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function () { window.lastMedia = this; return play.call(this); };`);
    await readAloud();
    assert.equal(await text('.read-aloud-rate.active'), '1.25×', `${address}: the speed remembered`);
    // A kept answer plays from a blob whose duration the engine learns only once it plays.
    await waitFor(() => session.driver.executeScript('return window.lastMedia.playbackRate === 1.25;'),
      `${address}: played at 1.25×`);
    await session.driver.findElement({ css: BUTTON }).click();
    await waitFor(async () => (await text(BUTTON)) === '', `${address}: stopped`);
  }
});
