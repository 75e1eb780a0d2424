// The site's own features in the real reader window, where they run under the private scheme:
// the search index (a worker and WebAssembly fetched from the store), the script conversion
// (the large converter loaded on demand) and read-aloud (an answer played from a blob address).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startSpeechServer } from '../site/speech-server.mjs';
import { openReader, pageReady, siteOrigin, waitFor } from './harness.mjs';

const WORD = '圣别';  // in the text of many day pages; written 聖別 in traditional characters
const FIELD = '#search .pagefind-ui__search-input';

let session;
let driver;
let speech;

before(async () => {
  speech = await startSpeechServer();
  session = await openReader();
  driver = session.driver;
});

after(async () => {
  await session?.close();
  await speech?.close();
});

async function openPage(address) {
  await driver.get(siteOrigin + address);
  await pageReady(driver);
  await waitFor(() => driver.executeScript('return !!document.querySelector(".opencc-btn");'), 'the toolbar');
}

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

test('read-aloud sends the page text and plays the spoken answer', async () => {
  await openPage('/');
  // The built site speaks to its outside endpoints; here they lead to the loopback stand-in.
  await driver.executeScript(`
    const endpoint = arguments[0];
    const original = window.fetch;
    window.fetch = (address, options) =>
      original(String(address).endsWith('/v1/audio/speech') ? endpoint : address, options);`, speech.endpoint);
  const button = await driver.findElement({ css: 'a[aria-label="语音播报"]' });
  await button.click();
  await waitFor(() => speech.requests.some((r) => r.method === 'POST'), 'the speech request');
  const request = speech.requests.find((r) => r.method === 'POST');
  const pageText = await driver.executeScript('return document.querySelector(".markdown-section").textContent;');
  const { input } = JSON.parse(request.body);
  assert.ok(input.length > 10 && pageText.includes(input.slice(0, 10)), 'the request carries the page text');

  // Playing: the button offers to stop.
  await waitFor(async () => (await button.getText()).includes('停止'), 'playback', 20000);
  await button.click();
  await waitFor(async () => !(await button.getText()).includes('停止'), 'the player to stop');
  assert.equal(speech.requests.filter((r) => r.method === 'POST').length, 1);
});
