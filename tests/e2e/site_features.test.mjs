// The site's own features in the real reader window, where they run under the private scheme:
// the search index (a worker and WebAssembly fetched from the store), the script conversion
// (the large converter loaded on demand) and read-aloud (the site's own request to loopback
// HTTPS speech stand-ins, the answer played from a blob address).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openReader, openSitePage, pageReady, siteOrigin, waitFor } from './harness.mjs';
import { builtSpeechSettings, startSpeechStandIns } from './speech_settings.mjs';

const WORD = '圣别';  // in the text of many day pages; written 聖別 in traditional characters
const FIELD = '#search .pagefind-ui__search-input';

let session;
let driver;

before(async () => {
  session = await openReader();
  driver = session.driver;
});

after(async () => {
  await session?.close();
});

const openPage = (address) => openSitePage(driver, address);

test('search finds a word of the day pages and a result opens its page', async () => {
  await openPage('/');
  await driver.findElement({ id: 'trigger-search' }).click();
  const field = await driver.findElement({ css: FIELD });
  await field.sendKeys(WORD);
  const message = await waitFor(async () => {
    const text = await driver.executeScript('const m = document.querySelector(".pagefind-ui__message"); return m && m.textContent;');
    return text && /找到/.test(text) && text.includes(WORD) && text;
  }, 'the search results', 20000);
  const found = Number((message.match(/^找到\s*(\d+)/) || [])[1]);
  assert.ok(found > 0, `results: ${message}`);

  const link = await waitFor(() => driver.findElement({ css: '.pagefind-ui__result-link' }), 'a result link');
  const target = new URL(await link.getAttribute('href'), siteOrigin).pathname;
  await link.click();
  await waitFor(async () => new URL(await driver.getCurrentUrl()).pathname === target, 'the result page');
  await pageReady(driver);
  const text = await driver.executeScript('return document.querySelector(".markdown-section").textContent;');
  assert.ok(text.includes(WORD), `${target} holds the word`);
});

test('the script-mode button turns the page into traditional characters and back', async () => {
  await openPage('/');
  const section = 'return document.querySelector(".markdown-section").textContent;';
  const simplified = await driver.executeScript(section);
  await driver.findElement({ css: '.opencc-btn' }).click();
  const traditional = await waitFor(async () => {
    const text = await driver.executeScript(section);
    return text !== simplified && text;
  }, 'the converted page', 20000);
  assert.equal(await driver.executeScript('return localStorage.getItem("gitbook-opencc-mode");'), 'tw');
  assert.ok(traditional.length > 0);

  await driver.findElement({ css: '.opencc-btn' }).click();
  await waitFor(async () => (await driver.executeScript(section)) === simplified, 'the page back in simplified characters');
});

test('read-aloud asks the HTTPS speech service from the site origin, falls back to the second, and plays the answer', async (t) => {
  await openPage('/');
  const settings = await builtSpeechSettings(driver);
  if (!settings) {
    // scripts/test names the ports and builds a reader whose site speaks to them.
    assert.ok(!process.env.QUENLOR_E2E_SPEECH_PORT, 'the end-to-end build names loopback speech endpoints');
    t.skip('the packed site names no loopback speech endpoints (scripts/test builds one that does)');
    return;
  }
  const [primary, fallback] = await startSpeechStandIns(settings);
  t.after(() => Promise.all([primary.close(), fallback.close()]));
  const posts = (server) => server.requests.filter((r) => r.method === 'POST');

  for (const [name, primaryStatus, answering] of [['primary answers', 200, primary], ['primary fails', 503, fallback]]) {
    await openPage('/');
    primary.answer = { status: primaryStatus };
    // The same page's answer would be kept from the case before: each case asks afresh.
    await driver.executeAsyncScript('window.quenlorSite.readAloudCache.clear().then(arguments[0]);');
    const before = posts(primary).length + posts(fallback).length;
    const button = await driver.findElement({ css: 'a[aria-label="语音播报"]' });
    await button.click();
    await waitFor(async () => (await button.getText()).includes('停止'), `${name}: playback`, 20000);
    const request = posts(answering).at(-1);
    assert.ok(request, `${name}: the answering service was asked`);
    assert.equal(request.headers.origin, siteOrigin, `${name}: a cross-origin request from the site`);
    assert.equal(request.headers.authorization, `Bearer ${settings.token}`);
    const pageText = await driver.executeScript('return document.querySelector(".markdown-section").textContent;');
    const { input } = JSON.parse(request.body);
    assert.ok(input.length > 10 && pageText.includes(input.slice(0, 10)), `${name}: the request carries the page text`);
    assert.equal(posts(primary).length + posts(fallback).length - before, primaryStatus === 200 ? 1 : 2, `${name}: requests made`);
    await button.click();
    await waitFor(async () => !(await button.getText()).includes('停止'), `${name}: the player to stop`);
  }
});
