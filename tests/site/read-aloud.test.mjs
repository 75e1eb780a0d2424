// Read-aloud in Chromium against two loopback speech endpoints: the request, the fallback,
// the failure alerts, the button's states, stop and replay without a second request.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { openSite, traditionalConverter, until } from './harness.mjs';
import { openSpeechPage, siteWithSpeech, silentMp3, startSpeechServer } from './speech-server.mjs';

const TOKEN = '246810';
const BUTTON = 'a[aria-label="语音播报"]';

let primary;
let fallback;
let copy;
let site;
let day;  // a day page with a collapsible scripture block

before(async () => {
  primary = await startSpeechServer();
  fallback = await startSpeechServer();
  copy = await siteWithSpeech([primary.endpoint, fallback.endpoint], TOKEN);
  site = await openSite(copy.serveArgs);
  const files = (await readdir(path.join(copy.root, 'zelk'), { recursive: true }))
    .filter((file) => /^[^/]+\/[^/]+\/\d+\.html$/.test(file)).sort();
  for (const file of files) {
    if ((await readFile(path.join(copy.root, 'zelk', file), 'utf8')).includes('<details')) {
      day = `/zelk/${file}`;
      break;
    }
  }
});
after(async () => {
  await site?.close();
  await primary?.close();
  await fallback?.close();
  await copy?.remove();
});
beforeEach(() => {
  for (const server of [primary, fallback]) {
    server.requests.length = 0;
    server.answer = {};
  }
});

const requestCount = () => primary.requests.length + fallback.requests.length;

async function open(address, { mode = 'cn', offline = false } = {}) {
  const context = await site.browser.newContext();
  // Keeps a handle on the media element that the page plays, and the button's text at each
  // alert (what the reader sees behind it), for the checks below.
  await context.addInitScript(({ selector, value }) => {
    localStorage.setItem('gitbook-opencc-mode', value);
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () { window.lastMedia = this; return play.call(this); };
    window.buttonAtAlert = [];
    const alert = window.alert;
    window.alert = function (message) {
      window.buttonAtAlert.push(document.querySelector(selector).textContent);
      return alert.call(window, message);
    };
  }, { selector: BUTTON, value: mode });
  const page = await openSpeechPage(context, site.origin + address);
  if (mode === 'tw') await page.waitForSelector('.opencc-btn:not(:has(i))');
  if (offline) await context.setOffline(true);
  return page;
}

// The button as the reader sees it: its icon classes of interest and its text.
const button = (page) => page.evaluate((selector) => {
  const link = document.querySelector(selector);
  const icon = [...link.querySelector('i').classList].filter((name) => /^fa-(volume-up|stop|spinner|spin)$/.test(name));
  return `${icon.join(' ')}|${link.textContent}`;
}, BUTTON);

const IDLE = 'fa-volume-up|';
const LOADING = 'fa-spinner fa-spin| 合成中';
const PLAYING = 'fa-stop| 停止';

test('the page text goes to the primary endpoint, after a failure to the fallback, and plays', async () => {
  primary.answer = { status: 500 };
  fallback.answer = { body: silentMp3(1.5), delayMs: 600 };
  const page = await open(day);
  assert.equal(await button(page), IDLE);
  await page.click(BUTTON);
  assert.equal(await button(page), LOADING);
  await until(async () => (await button(page)) === PLAYING);
  await until(async () => (await button(page)) === IDLE);  // the clip ended

  assert.equal(primary.requests.length, 1);
  assert.equal(fallback.requests.length, 1);
  const [first, second] = [primary.requests[0], fallback.requests[0]];
  assert.equal(second.body, first.body);
  for (const request of [first, second]) {
    assert.equal(request.method, 'POST');
    assert.equal(request.headers.authorization, `Bearer ${TOKEN}`);
    assert.equal(request.headers['content-type'], 'application/json');
  }
  // Members in this order, with the text last.
  assert.ok(first.body.startsWith('{"model":"tts-1","voice":"zh-CN-YunjianNeural","style":"narration-relaxed",' +
    '"role":"YoungAdultFemale","styleDegree":1.5,"speed":1,"pitch":0.95,"cleaning_options":{"remove_markdown":true,' +
    '"remove_emoji":true,"remove_urls":true,"remove_line_breaks":false},"input":"'), first.body.slice(0, 300));
  const { input } = JSON.parse(first.body);
  const page_ = await page.evaluate(() => ({
    name: document.querySelector('.markdown-section h1').textContent,
    scripture: document.querySelector('.markdown-section details').textContent.trim(),
  }));
  assert.ok(input.startsWith(page_.name.replace(/^\s+/, '')), input.slice(0, 80));
  for (const part of ['纲目', '晨兴喂养', '信息选读']) assert.ok(input.includes(part), part);
  for (const absent of ['最后更新于', '点关注不迷路', '📖', page_.scripture]) assert.ok(!input.includes(absent), absent);
  assert.ok(page.lines.some((line) => line.startsWith(`接口 ${primary.endpoint} 失败:`)), page.lines.join('\n'));
  assert.deepEqual(page.dialogs, []);
});

test('when every endpoint fails the reader is told and the button returns to idle', async () => {
  primary.answer = { status: 500 };
  fallback.answer = { status: 503 };
  const page = await open(day);
  await page.click(BUTTON);
  await until(() => page.dialogs.length === 1);
  assert.deepEqual(page.dialogs, ['语音服务暂时不可用，请稍后再试。']);
  assert.equal(await button(page), IDLE);
  assert.deepEqual(await page.evaluate(() => window.buttonAtAlert), ['']);
  for (const endpoint of [primary.endpoint, fallback.endpoint]) {
    assert.ok(page.lines.some((line) => line.startsWith(`接口 ${endpoint} 失败:`)), endpoint);
  }
});

test('offline, or with no endpoint reachable, the reader is told that read-aloud needs a network', async () => {
  const NEEDS_NETWORK = '语音播报需要网络连接，请联网后再试。';
  const unreachable = (page) => page.route('http://127.0.0.1:*/v1/audio/speech',
    (route) => route.abort('internetdisconnected'));
  const cases = [
    { name: 'the machine offline', offline: true, requests: 0, expected: NEEDS_NETWORK },
    { name: 'both endpoints unreachable', prepare: unreachable, requests: 0, expected: NEEDS_NETWORK },
    { name: 'offline in traditional mode', offline: true, mode: 'tw', requests: 0,
      expected: traditionalConverter()(NEEDS_NETWORK) },
  ];
  for (const { name, offline, mode, prepare, requests, expected } of cases) {
    const page = await open(day, { offline, mode });
    if (prepare) await prepare(page);
    await page.click(BUTTON);
    await until(() => page.dialogs.length === 1);
    assert.deepEqual(page.dialogs, [expected], name);
    assert.notEqual(expected, '语音服务暂时不可用，请稍后再试。');
    assert.equal(await button(page), IDLE, name);
    // The idle state was already on the button when the alert held the page.
    assert.deepEqual(await page.evaluate(() => window.buttonAtAlert), [''], name);
    assert.equal(requestCount(), requests, name);
    await page.context().close();
  }
});

test('a page with fewer than five characters of text never calls the service', async () => {
  const page = await open(day);
  const cases = [['短文四字', 1, 0], [' 五个字正好 ', 1, 1]];
  for (const [text, dialogsAfter, requestsAfter] of cases) {
    await page.evaluate((heading) => {
      document.querySelector('.markdown-section').innerHTML = `<h1>${heading}📖</h1><p><span class="sa-last-update-time">` +
        '最后更新于：2030年01月02日 03:04:05 <a id="app">点关注不迷路</a></span></p>' +
        '<details><summary>📖 经文</summary>很长的一段经文内容</details>';
    }, text);
    await page.click(BUTTON);
    await until(() => page.dialogs.length === dialogsAfter && requestCount() === requestsAfter);
    assert.equal(page.dialogs[0], '正文内容太少，无法播报。');
  }
  assert.equal(JSON.parse(primary.requests[0].body).input, '五个字正好');
});

test('stop rewinds, and the next click replays without a second request; clicks while loading are ignored', async () => {
  primary.answer = { body: silentMp3(3), delayMs: 3000 };
  const page = await open(day);
  await page.click(BUTTON);
  await page.click(BUTTON);  // while the spinner shows
  assert.equal(await button(page), LOADING);
  await until(async () => (await button(page)) === PLAYING);
  assert.equal(requestCount(), 1);
  await page.waitForTimeout(500);
  await page.click(BUTTON);
  assert.equal(await button(page), IDLE);
  assert.deepEqual(await page.evaluate(() => [window.lastMedia.paused, window.lastMedia.currentTime]), [true, 0]);
  await page.click(BUTTON);
  await until(async () => (await button(page)) === PLAYING);
  assert.equal(await page.evaluate(() => window.lastMedia.paused), false);
  assert.equal(requestCount(), 1);
});

test('a clip of half a second or less leaves the button at stop when it ends', async () => {
  primary.answer = { body: silentMp3(0.3) };
  const page = await open(day);
  await page.click(BUTTON);
  // The silent warm-up clip ends at once on the same element: wait for the speech itself to end.
  await until(() => page.evaluate(() => window.lastMedia?.src.startsWith('blob:') && window.lastMedia.ended));
  assert.equal(await button(page), PLAYING);
});

test('an answer that cannot be played resets the player and is retried, not fetched again', async () => {
  primary.answer = { body: Buffer.from('this is not audio') };
  const page = await open(day);
  for (let click = 1; click <= 2; click++) {
    await page.click(BUTTON);
    await until(async () => page.lines.filter((line) => /^(Audio Error Code:|播放被阻止或失败:)/.test(line)).length >= click);
    await until(async () => (await button(page)) === IDLE);
  }
  assert.equal(requestCount(), 1);
  assert.deepEqual(page.dialogs, []);
});

// The warm-up exists for browsers that let media play only from a gesture: the answer arrives
// long after the click, and must still play.
test('without the no-gesture media flag the answer that arrives later still plays', async () => {
  primary.answer = { body: silentMp3(2), delayMs: 1500 };
  const strict = await openSite(copy.serveArgs, { gestureForMedia: true });
  try {
    const context = await strict.browser.newContext();
    const page = await context.newPage();
    const lines = [];
    page.on('console', (message) => lines.push(message.text()));
    await page.goto(strict.origin + day);
    await page.waitForSelector(BUTTON);
    await page.click(BUTTON);
    await until(async () => (await button(page)) === PLAYING);
    assert.ok(!lines.some((line) => line.startsWith('播放被阻止或失败:')), lines.join('\n'));
    assert.equal(requestCount(), 1);
  } finally {
    await strict.close();
  }
});
