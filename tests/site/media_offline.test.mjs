// A hymn page without a network: each recording, video and score from the outside media host
// gives way to a quiet line, in every colour theme, and nothing else on the page changes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSite } from './harness.mjs';
import { packedSiteDir, listFiles, classifyPages } from './site_pages.mjs';
import { silentMp3 } from './speech-server.mjs';

// A 1×1 transparent PNG, the outside host's stand-in for a score page when it is reachable.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=', 'base64');

let site;
const pages = {};  // kind of media → a hymn page with it
before(async () => {
  const root = packedSiteDir();
  const hymns = classifyPages(listFiles(root)).filter((page) => page.kind === 'hymn');
  for (const hymn of hymns) {
    const html = fs.readFileSync(path.join(root, hymn.file), 'utf8');
    if (!pages.audio && html.includes('<audio') && html.includes('<img')) pages.audio = hymn.address;
    if (!pages.video && html.includes('<video')) pages.video = hymn.address;
  }
  site = await openSite();
});
after(async () => { await site?.close(); });

// The page once its outside media have settled, with the outside host answering or not.
async function open(address, { online, theme }) {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((value) => {
    localStorage.setItem(':fontState', JSON.stringify({ size: 2, family: 1, theme: value }));
  }, theme);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.route((url) => !url.href.startsWith(site.origin), (route) => {
    if (!online) return route.abort('internetdisconnected');
    const image = /\.(png|jpe?g|gif|webp)$/i.test(new URL(route.request().url()).pathname);
    return route.fulfill({ status: 200, contentType: image ? 'image/png' : 'audio/mpeg', body: image ? PIXEL : silentMp3(1) });
  });
  await page.goto(`${site.origin}${address}`, { waitUntil: 'load' });
  await page.waitForSelector('.opencc-btn');
  await page.waitForFunction(() => [...document.querySelectorAll('.markdown-section audio, .markdown-section video')]
    .every((media) => media.readyState > 0 || media.error || media.dataset.offline === 'shown'));
  return page;
}

// What the reader sees of the section: its visible blocks' text and each medium's state.
const seen = (page) => page.evaluate(() => {
  const section = document.querySelector('.markdown-section');
  const lines = [...section.querySelectorAll('p.media-offline')].map((line) => {
    const style = getComputedStyle(line);
    const next = line.nextElementSibling;
    return { text: line.textContent, before: next.nodeName, hidden: getComputedStyle(next).display === 'none',
      color: style.color, visible: line.getBoundingClientRect().height > 0 };
  });
  const copy = section.cloneNode(true);
  copy.querySelectorAll('p.media-offline').forEach((line) => line.remove());
  const media = [...section.querySelectorAll('audio, video, img')]
    .filter((element) => /^https?:/.test(element.currentSrc || element.src) && !element.src.startsWith(location.origin))
    .map((element) => element.nodeName);
  const background = getComputedStyle(document.querySelector('.book-body')).backgroundColor;
  return { lines, media, text: copy.textContent, background };
});

test('outside media that cannot load give way to a quiet line in every theme', async () => {
  assert.ok(pages.audio, 'a hymn page with a recording and score pages');
  const expectedMedia = { [pages.audio]: ['AUDIO', 'IMG'], [pages.video]: ['VIDEO'] };
  for (const address of [pages.audio, pages.video].filter(Boolean)) {
    const online = await seen(await open(address, { online: true, theme: 0 }));
    assert.deepEqual(online.lines, [], address);
    for (const name of expectedMedia[address]) assert.ok(online.media.includes(name), `${address} has ${name}`);
    const colours = new Set();
    for (const theme of [0, 1, 2]) {
      const page = await open(address, { online: false, theme });
      const offline = await seen(page);
      assert.deepEqual(page.errors, []);
      assert.deepEqual(offline.lines.map((line) => [line.text, line.before, line.hidden, line.visible]),
        online.media.map((name) => [name === 'IMG' ? '需要联网才能显示乐谱' : '需要联网才能播放', name, true, true]),
        `${address} in theme ${theme}`);
      // Nothing else changes: the rest of the section reads the same as with the network.
      assert.equal(offline.text, online.text, address);
      for (const line of offline.lines) assert.notEqual(line.color, offline.background);
      colours.add(offline.lines[0].color);
      await page.context().close();
    }
    assert.equal(colours.size, 3, 'each theme colours the line its own way');
  }
});
