// Page to page: from the click on the next arrow to the next page painted, along the menu from
// a lesson group's Monday, the reader against its floor, alternated round by round in windows
// of the same size:
//   reader  the reader's own window (a build with automation allowed: build-e2e, or the folder
//           given), the site from its store through the private scheme;
//   floor   a second build of the same reader whose site holds the same pages as the reader
//           showed them, saved once the scripts had run (the toolbar made, the menu numbered, the
//           arrows set, and then nothing changing for a moment) with every script removed,
//           served through the same scheme: what laying out and painting the final page alone
//           costs in this engine and window.
// With --minibrowser, WebKitGTK's MiniBrowser too: the reader's pages from quenlor-serve over
// loopback HTTP, through a proxy that lets it cache the theme files as the reader's web view does.
// Also the site's own script that a page makes the engine parse before it paints
// (script_weight.mjs), against half of the 116 KB that early.js and js.js once made.
// Every window must show the same pages in the same order at the same viewport size. Ratios
// only, measured in the same run; load moves them, so the load average is printed beside them:
//   scripts/with-display --screen 1600x900x24 node bench/site/page_to_page.mjs \
//     [--build DIR] [--minibrowser] [--kit] [steps] [rounds]
// DIR (default $QUENLOR_E2E_BUILD_DIR, else build-e2e) is an automation build as scripts/test
// makes build-e2e; the floor is built beside it in DIR-floor (bench/second_build.sh, seconds
// with the compiler and pack caches warm). Defaults: 12 steps, 7 rounds.
// With --kit, a third window (built in DIR-kit): the saved pages with the scripts the page
// template names for the book runtime and the kits kept and the site's own removed, which tells
// how much of the reader's time over the floor those scripts take by themselves.
// "Painted" is the new document's first contentful paint where the web view reports it, else
// its first animation frame after the load event.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import path from 'node:path';
import { startCachingProxy } from './caching_proxy.mjs';
import { keepShaderCache, loadAverage, median, packedSiteDir, secondBuild, siteCopy } from './common.mjs';
import { scriptsBeforePaint } from './script_weight.mjs';

const args = process.argv.slice(2);
const buildAt = args.indexOf('--build');
if (buildAt !== -1) process.env.QUENLOR_E2E_BUILD_DIR = path.resolve(args.splice(buildAt, 2)[1] || '.');
const kitAt = args.indexOf('--kit');
const withKit = kitAt !== -1;
if (withKit) args.splice(kitAt, 1);
const minibrowserAt = args.indexOf('--minibrowser');
const withMinibrowser = minibrowserAt !== -1;
if (withMinibrowser) args.splice(minibrowserAt, 1);
const steps = Number(args[0] || 12);
const rounds = Number(args[1] || 7);
const minibrowser = process.env.QUENLOR_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// The harness reads the build folder when it is loaded.
const { e2eBuildDir, launchReader, makeHome, pageReady, readerBinary, siteOrigin, startDriver, waitFor } =
  await import('../../tests/e2e/harness.mjs');
const { startServer } = await import('../../tests/site/harness.mjs');

// The WebDriver client is installed with the tests' packages.
const testsRequire = createRequire(new URL('../../tests/package.json', import.meta.url));
const { Capabilities, WebDriver } = testsRequire('selenium-webdriver');
const { Executor, HttpClient } = testsRequire('selenium-webdriver/http/index.js');

// A page is ready for the next click when it has loaded and, with the site's scripts, its start
// has run: the toolbar has its buttons and the next arrow its target. (A saved page has its
// target from the start, but the walk's last page may have none.)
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
// The page as its scripts left it, without them: once its document has not changed for 500 ms
// (5 s at most), so that what the start put off to a timer, a frame or a module loaded after
// the first paint is in it too.
const SAVED = `
  const done = arguments[arguments.length - 1];
  let saved = false;
  const save = () => {
    if (saved) return;
    saved = true;
    watcher.disconnect();
    const without = (selector) => {
      const copy = document.documentElement.cloneNode(true);
      copy.querySelectorAll(selector).forEach((e) => e.remove());
      return '<!DOCTYPE html>\\n' + copy.outerHTML;
    };
    // The kit's copy keeps the scripts the page template names for the book runtime, jQuery,
    // Bootstrap, the reading-settings plug-in and the search kit, and drops the site's own.
    const own = 'script[src$="/js/early.js"], script[src$="/js/js.js"], script:not([src]), script[type="module"], ' +
      'link[rel="modulepreload"], link[rel="preload"][as="script"]';
    done({ path: location.pathname, html: without('script, link[rel="modulepreload"], link[rel="preload"][as="script"]'),
      kit: without(own) });
  };
  let quiet = setTimeout(save, 500);
  const watcher = new MutationObserver(() => { clearTimeout(quiet); quiet = setTimeout(save, 500); });
  watcher.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  setTimeout(save, 5000);`;

async function walk(driver, origin, start, { scripts = true, save = null } = {}) {
  const times = [];
  await driver.get(origin + start);
  await waitFor(() => driver.executeScript(READY, !scripts), 'the first page', 20000);
  if (save) save(await driver.executeAsyncScript(SAVED));
  for (let i = 0; i < steps; i++) {
    const before = await driver.getCurrentUrl();
    await driver.executeScript(CLICK);
    await waitFor(async () => (await driver.getCurrentUrl()) !== before, 'the next page', 20000);
    await waitFor(() => driver.executeScript(READY, !scripts), 'the page', 20000);
    times.push(await driver.executeAsyncScript(PAINTED));
    if (save) save(await driver.executeAsyncScript(SAVED));
  }
  return times;
}

const viewport = (driver) => driver.executeScript('return [innerWidth, innerHeight];');

// A reader (`binary`) with a home folder and a driver of its own, on its home page.
async function readerSession(binary) {
  const home = makeHome();
  const server = await startDriver(home.env);
  const reader = await launchReader(server, home, binary);
  await pageReady(reader.driver);
  return {
    driver: reader.driver,
    async close() {
      await reader.quit();
      await reader.waitForExit().catch(() => {});
      await server.stop();
      home.remove();
    },
  };
}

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

const kB = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
const loads = [loadAverage()];
keepShaderCache(e2eBuildDir);
const siteDir = packedSiteDir(e2eBuildDir);

// The floor's pages: the reader's walk, saved as it showed them.
const saved = new Map();
const savedKit = new Map();
let start;
let size;
{
  const session = await readerSession(readerBinary);
  try {
    start = await session.driver.executeScript(
      'return document.querySelector(".summary li.menu-item-object-post > a").getAttribute("href");');
    size = await viewport(session.driver);
    await walk(session.driver, siteOrigin, start, {
      save: ({ path: page, html, kit }) => { saved.set(page, html); savedKit.set(page, kit); },
    });
  } finally {
    await session.close();
  }
}
const floorBuild = `${e2eBuildDir}-floor`;
siteCopy(siteDir, path.join(floorBuild, 'site'), saved);
console.log(`building the floor in ${floorBuild} ...`);
const floorBinary = secondBuild(e2eBuildDir, path.join(floorBuild, 'site'), floorBuild);
let kitBinary = null;
if (withKit) {
  const kitBuild = `${e2eBuildDir}-kit`;
  siteCopy(siteDir, path.join(kitBuild, 'site'), savedKit);
  console.log(`building the kit's pages in ${kitBuild} ...`);
  kitBinary = secondBuild(e2eBuildDir, path.join(kitBuild, 'site'), kitBuild);
}

const results = { reader: [], floor: [], kit: [], minibrowser: [] };
const binaries = { reader: readerBinary, floor: floorBinary, kit: kitBinary };
const serve = withMinibrowser ? await startServer(['--root', siteDir]) : null;
const cached = withMinibrowser ? await startCachingProxy(serve.origin) : null;
try {
  for (let round = 0; round < rounds; round++) {
    // Who goes first changes round by round, so that neither always has the cooler caches.
    const order = round % 2 ? ['floor', 'reader'] : ['reader', 'floor'];
    if (withKit) order.splice(1, 0, 'kit');
    for (const who of order) {
      const session = await readerSession(binaries[who]);
      try {
        results[who].push(...await walk(session.driver, siteOrigin, start, { scripts: who === 'reader' }));
      } finally {
        await session.close();
      }
    }
    if (withMinibrowser) {
      const mini = await minibrowserSession();
      try {
        await mini.driver.get(cached.origin + start);
        await matchViewport(mini.driver, size);
        results.minibrowser.push(...await walk(mini.driver, cached.origin, start));
      } finally {
        await mini.close();
      }
    }
    loads.push(loadAverage());
  }
} finally {
  await cached?.stop();
  await serve?.stop();
}

// Like with like: the same pages, in the same order, at the same size.
const windows = ['reader', 'floor', ...(withKit ? ['kit'] : []), ...(withMinibrowser ? ['minibrowser'] : [])];
for (const who of windows.slice(1)) {
  assert.deepEqual(results[who].map((r) => `${r.page} ${r.viewport}`),
    results.reader.map((r) => `${r.page} ${r.viewport}`), `${who} showed what the reader showed`);
}
const of = (who, key) => median(results[who].map((r) => r[key]));
console.log(`${rounds} rounds of ${steps} pages from ${start}, viewport ${size.join('x')}, ` +
  `load average ${loads.join(' ')} (one-minute, at the start and after each round)`);
const names = { reader: 'reader', floor: 'floor: the saved pages without scripts, a second build',
  kit: "the kit's pages: the saved pages with the template's own scripts (book runtime, jQuery, Bootstrap, " +
    'reading settings, search kit) and without the site\'s, a third build',
  minibrowser: 'MiniBrowser, theme files cached' };
for (const who of windows) {
  const at = ['received', 'interactive', 'parsed', 'loaded', 'painted'].map((key) => `${key} ${of(who, key).toFixed(0)}`);
  console.log(`${names[who]}, median ms from the click: ${at.join(', ')}`);
}
if (withMinibrowser) {
  console.log(`MiniBrowser asked ${(cached.requests() / (rounds * (steps + 1))).toFixed(1)} requests a page`);
}
for (const [key, target] of [['painted', 1.3], ['parsed', 1.8]]) {
  const ratio = of('reader', key) / of('floor', key);
  const against = withMinibrowser ? `; against MiniBrowser ${(of('reader', key) / of('minibrowser', key)).toFixed(2)}` : '';
  console.log(`${key}, reader against the floor: ${ratio.toFixed(2)} (target <= ${target})${against}`);
  if (withKit) {
    // How much of the reader's time over the floor the template's own scripts take by themselves.
    const share = (of('kit', key) - of('floor', key)) / (of('reader', key) - of('floor', key));
    console.log(`${key}, the kit's pages against the floor: ${(of('kit', key) / of('floor', key)).toFixed(2)}; ` +
      `the template's own scripts are ${(100 * share).toFixed(0)} % of the reader's time over the floor`);
  }
}

// The script a page parses before it paints: the walk's first page, and the home page when it
// differs.
const weights = [start, '/index.html'].map((page) => [page, scriptsBeforePaint(siteDir, page)]);
for (const [page, scripts] of weights.filter(([, s], i) => i === 0 || JSON.stringify(s) !== JSON.stringify(weights[0][1]))) {
  const own = scripts.filter((s) => s.own);
  const total = (list) => list.reduce((sum, s) => sum + s.bytes, 0);
  console.log(`script parsed before the first paint of ${page}: ${kB(total(scripts))} in ${scripts.length} scripts; ` +
    `the site's own ${kB(total(own))} (target <= ${kB(116000 / 2)}): ` +
    own.map((s) => `${path.basename(s.name)} ${kB(s.bytes)}`).join(', '));
}
