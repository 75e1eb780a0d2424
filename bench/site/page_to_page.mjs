// Page to page: from the click on the next arrow to the next page painted, along the menu from
// a lesson group's Monday, in three windows of the same size, alternated round by round:
//   reader       the reader's own window (the automation build in build-e2e), the site from its
//                store through the private scheme;
//   MiniBrowser  WebKitGTK's MiniBrowser, the same pages from quenlor-serve over loopback HTTP
//                through a proxy that lets it cache the theme files, as the reader's web view does;
//   floor        the reader's own web view showing static copies of the same pages without
//                their scripts, over the same proxy: what laying out and painting the page alone
//                costs in this engine and window.
// Every window must show the same pages in the same order at the same viewport size. Run it
// under a display, on a machine as idle as can be (load moves the ratios):
//   scripts/with-display --screen 1600x900x24 node bench/site/page_to_page.mjs [steps] [rounds]
// "Painted" is the new document's first contentful paint where the web view reports it, else
// its first animation frame after the load event.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { startServer } from '../../tests/site/harness.mjs';
import { e2eBuildDir, makeHome, openReader, siteOrigin, startDriver, waitFor } from '../../tests/e2e/harness.mjs';
import { startCachingProxy } from './caching_proxy.mjs';
import { keepShaderCache, median } from './common.mjs';

// The WebDriver client is installed with the tests' packages.
const testsRequire = createRequire(new URL('../../tests/package.json', import.meta.url));
const { Capabilities, WebDriver } = testsRequire('selenium-webdriver');
const { Executor, HttpClient } = testsRequire('selenium-webdriver/http/index.js');

const steps = Number(process.argv[2] || 12);
const rounds = Number(process.argv[3] || 3);
const minibrowser = process.env.QUENLOR_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A page is ready for the next click when it has loaded and, with the site's scripts, its start
// has run: the toolbar has its buttons and the next arrow its target. (A static copy has its
// target from the start, but the walk's last page has none.)
const READY = `return document.readyState === 'complete' && (arguments[0] ||
  !!document.querySelector('.opencc-btn') && /^[^#]/.test(document.getElementById('xiayige').getAttribute('href') || ''));`;
const CLICK = `
  sessionStorage.setItem('bench-click', String(performance.timeOrigin + performance.now()));
  document.getElementById('xiayige').click();`;
// Also, from the click, when the new document had arrived, was parsed with its end-of-body
// scripts (interactive), had run its document-ready work (DOMContentLoaded ended) and had loaded,
// and which page it was at what size.
const PAINTED = `
  const done = arguments[arguments.length - 1];
  const clicked = Number(sessionStorage.getItem('bench-click'));
  const since = (at) => at - clicked;
  const finish = (at) => {
    const navigation = performance.getEntriesByType('navigation')[0];
    done({
      painted: since(at),
      received: since(performance.timeOrigin + navigation.responseEnd),
      interactive: since(performance.timeOrigin + navigation.domInteractive),
      parsed: since(performance.timeOrigin + navigation.domContentLoadedEventEnd),
      loaded: since(performance.timeOrigin + navigation.loadEventEnd),
      page: location.pathname + ' ' + document.querySelector('.markdown-section h1').textContent,
      viewport: innerWidth + 'x' + innerHeight,
    });
  };
  const paint = () => {
    const entry = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
    if (entry) return finish(performance.timeOrigin + entry.startTime);
    requestAnimationFrame(() => finish(performance.timeOrigin + performance.now()));
  };
  if (document.readyState === 'complete') setTimeout(paint, 0); else addEventListener('load', () => setTimeout(paint, 0));`;

async function walk(driver, origin, start, { scripts = true } = {}) {
  const times = [];
  await driver.get(origin + start);
  await waitFor(() => driver.executeScript(READY, !scripts), 'the first page', 20000);
  for (let i = 0; i < steps; i++) {
    const before = await driver.getCurrentUrl();
    await driver.executeScript(CLICK);
    await waitFor(async () => (await driver.getCurrentUrl()) !== before, 'the next page', 20000);
    await waitFor(() => driver.executeScript(READY, !scripts), 'the page', 20000);
    times.push(await driver.executeAsyncScript(PAINTED));
  }
  return times;
}

const viewport = (driver) => driver.executeScript('return [innerWidth, innerHeight];');

// MiniBrowser's window has a toolbar and opens at its own size: its outer size is set so that
// the page gets the reader's viewport.
async function matchViewport(driver, [width, height]) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const [w, h] = await viewport(driver);
    if (w === width && h === height) return;
    const rect = await driver.manage().window().getRect();
    await driver.manage().window().setRect({ width: rect.width + width - w, height: rect.height + height - h });
  }
  assert.deepEqual(await viewport(driver), [width, height], "MiniBrowser's viewport");
}

async function minibrowserSession() {
  const home = makeHome();
  const server = await startDriver(home.env);
  const capabilities = new Capabilities({ 'webkitgtk:browserOptions': { binary: minibrowser, args: ['--automation'] } });
  const driver = await WebDriver.createSession(new Executor(new HttpClient(server.url)), capabilities);
  return {
    driver,
    async close() { try { await driver.quit(); } catch { /* gone */ } await server.stop(); home.remove(); },
  };
}

keepShaderCache(e2eBuildDir);
const serve = await startServer();
const cached = await startCachingProxy(serve.origin);
const nextPage = new Map();  // the walk's order, filled from the reader's first walk
const floor = await startCachingProxy(serve.origin, nextPage);
const results = { reader: [], minibrowser: [], floor: [] };
let start;
let size;
try {
  for (let round = 0; round < rounds; round++) {
    const reader = await openReader();
    try {
      start ??= await reader.driver.executeScript(
        'return document.querySelector(".summary li.menu-item-object-post > a").getAttribute("href");');
      size ??= await viewport(reader.driver);
      const walked = await walk(reader.driver, siteOrigin, start);
      walked.reduce((from, step) => { const to = step.page.split(' ')[0]; nextPage.set(from, to); return to; }, start);
      results.reader.push(...walked);
      results.floor.push(...await walk(reader.driver, floor.origin, start, { scripts: false }));
    } finally {
      await reader.close();
    }
    const mini = await minibrowserSession();
    try {
      await mini.driver.get(cached.origin + start);
      await matchViewport(mini.driver, size);
      results.minibrowser.push(...await walk(mini.driver, cached.origin, start));
    } finally {
      await mini.close();
    }
  }
} finally {
  await floor.stop();
  await cached.stop();
  await serve.stop();
}

// Like with like: the same pages, in the same order, at the same size.
for (const who of ['minibrowser', 'floor']) {
  assert.deepEqual(results[who].map((r) => `${r.page} ${r.viewport}`),
    results.reader.map((r) => `${r.page} ${r.viewport}`), `${who} showed what the reader showed`);
}
const of = (who, key) => median(results[who].map((r) => r[key]));
console.log(`${rounds} rounds of ${steps} pages from ${start}, viewport ${size.join('x')}; ` +
  `MiniBrowser asked ${(cached.requests() / (rounds * (steps + 1))).toFixed(1)} requests a page`);
const names = [['reader', 'reader'], ['minibrowser', 'MiniBrowser, theme files cached'],
  ['floor', 'floor: static copies without scripts, reader\'s web view']];
for (const [who, name] of names) {
  const at = ['received', 'interactive', 'parsed', 'loaded', 'painted'].map((key) => `${key} ${of(who, key).toFixed(0)}`);
  console.log(`${name}, median ms from the click: ${at.join(', ')}`);
}
for (const key of ['parsed', 'painted']) {
  console.log(`${key}, reader against MiniBrowser: ${(of('reader', key) / of('minibrowser', key)).toFixed(2)}; ` +
    `against the floor: ${(of('reader', key) / of('floor', key)).toFixed(2)}`);
}
