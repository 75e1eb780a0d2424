// Read-aloud on a poor connection, in Chromium against loopback speech stand-ins: answers kept in
// the site origin's storage and played again without a request (after a page load, a restart of
// the browser and with the stand-ins stopped), the limit on what is kept, this week's answers
// fetched ahead, the pause and speed bar, and the platform's Chinese voice as the last resort.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { firstDayPage, launchPersistentBrowser, openSite, traditionalConverter, until } from './harness.mjs';
import { openSpeechPage, siteWithSpeech, silentMp3, startSpeechServer } from './speech-server.mjs';

const BUTTON = 'a[aria-label="语音播报"]';
const WEEK = 'a.read-aloud-week';
const PLAYING = ' 停止';

let primary;
let fallback;
let copy;
let site;
let day;
let profile;

const portOf = (server) => Number(new URL(server.endpoint).port);

before(async () => {
  primary = await startSpeechServer();
  fallback = await startSpeechServer();
  copy = await siteWithSpeech([primary.endpoint, fallback.endpoint], '246810');
  site = await openSite(copy.serveArgs);
  day = await firstDayPage(site);
  profile = await mkdtemp(path.join(os.tmpdir(), 'quenlor-kept-'));
});
after(async () => {
  await site?.close();
  await primary?.close();
  await fallback?.close();
  await copy?.remove();
  if (profile) await rm(profile, { recursive: true, force: true });
});
beforeEach(() => {
  for (const server of [primary, fallback]) {
    server.requests.length = 0;
    server.answer = {};
  }
});

const requestCount = () => primary.requests.length + fallback.requests.length;

const open = (context, address) => openSpeechPage(context, site.origin + address);

const buttonText = (page, selector = BUTTON) => page.evaluate((s) => document.querySelector(s).textContent, selector);
const kept = (page) => page.evaluate(() => window.quenlorSite.readAloudCache.usage());

async function readAloud(page) {
  await page.click(BUTTON);
  await until(async () => (await buttonText(page)) === PLAYING);
}

test('a kept answer plays again without a request: after a page load, after a restart, with the stand-ins stopped', async () => {
  let browser = await launchPersistentBrowser(profile);
  try {
    let page = await open(browser, day);
    await readAloud(page);
    assert.equal(requestCount(), 1);
    await until(async () => (await kept(page)).count === 1);

    await page.reload();
    await page.waitForSelector(BUTTON);
    await readAloud(page);
    assert.equal(requestCount(), 1, 'read again after a page load');

    await browser.close();
    browser = await launchPersistentBrowser(profile);
    const ports = [portOf(primary), portOf(fallback)];
    await Promise.all([primary.close(), fallback.close()]);
    try {
      page = await open(browser, day);
      await readAloud(page);
      assert.deepEqual(page.dialogs, []);
      assert.ok(!page.lines.some((line) => line.startsWith('接口 ')), page.lines.join('\n'));
    } finally {
      primary = await startSpeechServer({}, { port: ports[0] });
      fallback = await startSpeechServer({}, { port: ports[1] });
    }

    // A new edition of the page is a new text: asked for once, then kept as well.
    await page.reload();
    await page.waitForSelector(BUTTON);
    await page.evaluate(() => { document.querySelector('.markdown-section h1').textContent += '（修订版）'; });
    await readAloud(page);
    assert.equal(requestCount(), 1);
    assert.ok(JSON.parse(primary.requests[0].body).input.includes('（修订版）'));
    await until(async () => (await kept(page)).count === 2);
  } finally {
    await browser.close();
  }
});

test('a store that never answers counts as holding nothing: the reading goes to the service', async () => {
  const context = await site.browser.newContext();
  // An IndexedDB whose opening never ends, as WebKitGTK has at times left a store after a start.
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { value: { open: () => ({}) } });
  });
  const page = await open(context, day);
  const started = Date.now();
  await readAloud(page);
  assert.ok(Date.now() - started >= 4500, 'waited for the store first');
  assert.equal(requestCount(), 1);
  assert.deepEqual(page.dialogs, []);
  await context.close();
});

test('past the limit the least recently used answers go first', async () => {
  const context = await site.browser.newContext();
  const page = await open(context, day);
  const left = await page.evaluate(async () => {
    const cache = window.quenlorSite.readAloudCache;
    cache.limitBytes = 25000;
    const answer = () => new Uint8Array(10000).buffer;
    await cache.put('first', answer());
    await cache.put('second', answer());
    await cache.get('first');  // now more recently used than "second"
    await cache.put('third', answer());
    return Promise.all(['first', 'second', 'third'].map((body) => cache.has(body)));
  });
  assert.deepEqual(left, [true, false, true]);
  assert.deepEqual(await kept(page), { count: 2, bytes: 20000 });
  await context.close();
});

test('the reading settings show what is kept and clear it', async () => {
  const context = await site.browser.newContext();
  const page = await open(context, day);
  await page.evaluate(async () => {
    const cache = window.quenlorSite.readAloudCache;
    await cache.put('one', new Uint8Array(1048576).buffer);
    await cache.put('two', new Uint8Array(524288).buffer);
  });
  await page.click('.font-settings .toggle-dropdown');
  const line = () => page.textContent('.font-settings .read-aloud-kept');
  await until(async () => (await line()) === '已存 2 篇，1.5 MB');
  await page.click('.font-settings .read-aloud-clear');
  await until(async () => (await line()) === '已存 0 篇，0.0 MB');
  assert.deepEqual(await kept(page), { count: 0, bytes: 0 });
  await context.close();
});

// In both script modes: in traditional mode the week's texts are converted as each page would
// convert its own, so that what is kept is what the page reads.
const toTraditional = traditionalConverter();
for (const mode of ['cn', 'tw']) {
  const shown = mode === 'tw' ? toTraditional : (text) => text;
  test(`"下载本周" keeps the six day pages' answers, one request at a time and once; offline each then plays at once (mode ${mode})`, async () => {
    primary.answer = { body: silentMp3(1), delayMs: 100 };
    const context = await site.browser.newContext();
    await context.addInitScript((stored) => localStorage.setItem('gitbook-opencc-mode', stored), mode);
    // Every text the week's button shows, in order.
    await context.addInitScript(() => {
      window.weekTexts = [];
      new MutationObserver(() => {
        const button = document.querySelector('a.read-aloud-week');
        const text = button && button.textContent.trim();
        if (text && text !== window.weekTexts.at(-1)) window.weekTexts.push(text);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    const page = await open(context, day);
    assert.equal((await buttonText(page, WEEK)).trim(), shown('下载本周'));
    await page.click(WEEK);
    await until(async () => (await buttonText(page, WEEK)).trim() === shown('已下载'));
    assert.deepEqual(await page.evaluate(() => window.weekTexts),
      ['下载本周', '0/6', '1/6', '2/6', '3/6', '4/6', '5/6', '6/6', '已下载'].map(shown));
    assert.equal(requestCount(), 6);
    assert.equal(new Set(primary.requests.map((request) => request.body)).size, 6);
    for (const { body } of primary.requests) {
      assert.equal(toTraditional(body) === body, mode === 'tw', 'each text is sent in the script its page shows');
    }

    await page.click(WEEK);
    await until(async () => (await page.evaluate(() => window.weekTexts.length)) > 9 &&
      (await buttonText(page, WEEK)).trim() === shown('已下载'));
    assert.equal(requestCount(), 6, 'nothing kept is asked for again');

    const week = await page.evaluate(() => [...document.querySelector('.book-summary li.current-menu-item')
      .parentElement.children].map((item) => new URL(item.querySelector('a').href).pathname));
    assert.equal(week.length, 6);
    await context.route('**/v1/audio/speech', (route) => route.abort('internetdisconnected'));
    for (const address of week) {
      const other = await open(context, address);
      await readAloud(other);
      assert.deepEqual(other.dialogs, [], address);
      await other.close();
    }
    assert.equal(requestCount(), 6);
    await context.close();
  });
}

test('"下载本周" is cancelled by a second click', async () => {
  primary.answer = { body: silentMp3(1), delayMs: 1500 };
  const context = await site.browser.newContext();
  const page = await open(context, day);
  await page.click(WEEK);
  await until(() => requestCount() === 1);
  await page.click(WEEK);
  await until(async () => (await buttonText(page, WEEK)).trim() === '下载本周');
  await until(async () => (await kept(page)).count === 0);
  assert.equal(requestCount(), 1);
  assert.deepEqual(page.dialogs, []);
  await context.close();
});

test('the bar pauses and resumes where it stopped, and its speed is remembered without changing the request', async () => {
  primary.answer = { body: silentMp3(8) };
  const context = await site.browser.newContext();
  let page = await open(context, day);
  // The bar as the reader sees it.
  const media = () => page.evaluate(() => {
    const bar = document.querySelector('.read-aloud-bar');
    return bar && { shown: bar.classList.contains('shown'), pause: bar.querySelector('.read-aloud-pause').textContent.trim(),
      active: bar.querySelector('.read-aloud-rate.active')?.textContent };
  });
  await page.evaluate(() => {
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () { window.lastMedia = this; return play.call(this); };
  });
  await readAloud(page);
  assert.deepEqual(await media(), { shown: true, pause: '暂停', active: '1×' });
  await until(() => page.evaluate(() => window.lastMedia.currentTime > 0.3));
  await page.click('.read-aloud-pause');
  assert.equal((await media()).pause, '继续');
  const stopped = await page.evaluate(() => [window.lastMedia.paused, window.lastMedia.currentTime]);
  assert.equal(stopped[0], true);
  assert.ok(stopped[1] > 0.3, `position kept: ${stopped[1]}`);
  assert.equal(await buttonText(page), PLAYING, 'the toolbar button still offers stop');
  await page.click('.read-aloud-pause');
  await until(() => page.evaluate(() => !window.lastMedia.paused));
  assert.ok(await page.evaluate((at) => window.lastMedia.currentTime >= at, stopped[1]));
  // The bar follows the element's play event, which comes a task after `paused` turns false.
  await until(async () => (await media()).pause === '暂停');

  await page.click('.read-aloud-rate[data-rate="1.25"]');
  assert.equal(await page.evaluate(() => window.lastMedia.playbackRate), 1.25);
  assert.equal((await media()).active, '1.25×');
  await page.click(BUTTON);  // stop
  assert.equal((await media()).shown, false);
  assert.deepEqual(await page.evaluate(() => [window.lastMedia.paused, window.lastMedia.currentTime]), [true, 0]);

  // Remembered by the next page; the answer is the one kept, asked for with the same request.
  await page.close();
  page = await open(context, day);
  await page.evaluate(() => {
    document.querySelector('.markdown-section h1').textContent += '（新）';
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () { window.lastMedia = this; return play.call(this); };
  });
  await readAloud(page);
  // Set once the element knows its duration and its time has moved.
  await until(() => page.evaluate(() => window.lastMedia.playbackRate === 1.25));
  assert.equal((await media()).active, '1.25×');
  assert.equal(requestCount(), 2);
  assert.equal(JSON.parse(primary.requests[1].body).speed, 1);
  await context.close();
});

test('the platform\'s Chinese voice reads only when the service fails, nothing is kept and it has one', async () => {
  const cases = [
    { name: 'a Chinese voice', voices: ['en-US', 'zh-CN'], spoken: true, dialogs: [] },
    { name: 'English voices only', voices: ['en-US'], spoken: false, dialogs: ['语音服务暂时不可用，请稍后再试。'] },
    { name: 'a Chinese voice and a kept answer', voices: ['zh-CN'], keep: true, spoken: false, dialogs: [] },
  ];
  for (const { name, voices, keep, spoken, dialogs } of cases) {
    const context = await site.browser.newContext();
    await context.addInitScript((langs) => {
      window.spoken = [];
      const synthesis = {
        getVoices: () => langs.map((lang) => ({ lang, name: lang, localService: true })),
        speak(utterance) {
          window.spoken.push({ text: utterance.text, lang: utterance.lang });
          setTimeout(() => utterance.onend?.(), 0);
        },
        cancel() {},
      };
      Object.defineProperty(window, 'speechSynthesis', { value: synthesis, configurable: true });
      // The real utterance takes only the platform's own voice objects.
      window.SpeechSynthesisUtterance = class { constructor(text) { this.text = text; } };
    }, voices);
    if (keep) {
      const earlier = await open(context, day);
      await readAloud(earlier);
      await until(async () => (await kept(earlier)).count === 1);
    }
    primary.answer = { status: 500 };
    fallback.answer = { status: 503 };
    const page = await open(context, day);
    await page.click(BUTTON);
    if (spoken) {
      await until(() => page.evaluate(() => window.spoken.length > 0));
      assert.ok((await page.evaluate(() => window.spoken.map((part) => part.text).join(''))).length > 100, name);
      assert.equal(await page.evaluate(() => window.spoken[0].lang), 'zh-CN', name);
      await until(async () => (await buttonText(page)) === '');  // read to the end
      const first = await page.evaluate(() => window.spoken.length);
      await page.click(BUTTON);
      await until(() => page.evaluate((count) => window.spoken.length > count, first));
      assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.read-aloud-notice')].map((n) => n.textContent)),
        ['联网语音暂时不可用，正在用本机的中文语音朗读。'], `${name}: told once`);
    } else if (dialogs.length) {
      await until(() => page.dialogs.length === dialogs.length);
    } else {
      await until(async () => (await buttonText(page)) === PLAYING);
    }
    assert.deepEqual(page.dialogs, dialogs, name);
    if (!spoken) assert.deepEqual(await page.evaluate(() => window.spoken), [], name);
    primary.answer = {};
    fallback.answer = {};
    await context.close();
  }
});
