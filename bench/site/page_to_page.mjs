// Page to page: from the click on the next arrow to the next page painted, along the menu from
// a lesson group's Monday, in the reader's own window (the automation build in build-e2e) and,
// as the baseline of the same run, in WebKitGTK's MiniBrowser showing the same pages from
// quenlor-serve over loopback HTTP. Both are driven by WebKitWebDriver; run it under a display:
//   xvfb-run -a -s "-screen 0 1600x900x24" node bench/site/page_to_page.mjs [steps] [rounds]
// "Painted" is the new document's first contentful paint where the web view reports it, else
// its first animation frame after the load event.
import { createRequire } from 'node:module';
import { startServer } from '../../tests/site/harness.mjs';
import { e2eBuildDir, makeHome, openReader, siteOrigin, startDriver, waitFor } from '../../tests/e2e/harness.mjs';
import { keepShaderCache, median } from './common.mjs';

// The WebDriver client is installed with the tests' packages.
const testsRequire = createRequire(new URL('../../tests/package.json', import.meta.url));
const { Capabilities, WebDriver } = testsRequire('selenium-webdriver');
const { Executor, HttpClient } = testsRequire('selenium-webdriver/http/index.js');

const steps = Number(process.argv[2] || 12);
const rounds = Number(process.argv[3] || 3);
const minibrowser = process.env.QUENLOR_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A page is ready for the next click when its start has run: the toolbar has its buttons and
// the next arrow its target.
const READY = `return document.readyState === 'complete' && !!document.querySelector('.opencc-btn') &&
  /^[^#]/.test(document.getElementById('xiayige').getAttribute('href') || '');`;
const CLICK = `
  sessionStorage.setItem('bench-click', String(performance.timeOrigin + performance.now()));
  document.getElementById('xiayige').click();`;
// Also when the new document was parsed (DOMContentLoaded ended) and loaded, from the click.
const PAINTED = `
  const done = arguments[arguments.length - 1];
  const clicked = Number(sessionStorage.getItem('bench-click'));
  const since = (at) => at - clicked;
  const finish = (at) => {
    const navigation = performance.getEntriesByType('navigation')[0];
    done({
      painted: since(at),
      parsed: since(performance.timeOrigin + navigation.domContentLoadedEventEnd),
      loaded: since(performance.timeOrigin + navigation.loadEventEnd),
    });
  };
  const paint = () => {
    const entry = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
    if (entry) return finish(performance.timeOrigin + entry.startTime);
    requestAnimationFrame(() => finish(performance.timeOrigin + performance.now()));
  };
  if (document.readyState === 'complete') setTimeout(paint, 0); else addEventListener('load', () => setTimeout(paint, 0));`;

async function walk(driver, origin, start) {
  const times = [];
  await driver.get(origin + start);
  await waitFor(() => driver.executeScript(READY), 'the first page', 20000);
  for (let i = 0; i < steps; i++) {
    const before = await driver.getCurrentUrl();
    await driver.executeScript(CLICK);
    await waitFor(async () => (await driver.getCurrentUrl()) !== before, 'the next page', 20000);
    await waitFor(() => driver.executeScript(READY), 'the page', 20000);
    times.push(await driver.executeAsyncScript(PAINTED));
  }
  return times;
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
const results = { reader: [], minibrowser: [] };
let start;
try {
  for (let round = 0; round < rounds; round++) {
    const reader = await openReader();
    try {
      start ??= await reader.driver.executeScript(
        'return document.querySelector(".summary li.menu-item-object-post > a").getAttribute("href");');
      results.reader.push(...await walk(reader.driver, siteOrigin, start));
    } finally {
      await reader.close();
    }
    const mini = await minibrowserSession();
    try {
      results.minibrowser.push(...await walk(mini.driver, serve.origin, start));
    } finally {
      await mini.close();
    }
  }
} finally {
  await serve.stop();
}
const of = (who, key) => median(results[who].map((r) => r[key]));
const reader = of('reader', 'painted');
const base = of('minibrowser', 'painted');
console.log(`${rounds} rounds of ${steps} pages from ${start}`);
for (const [who, name] of [['reader', 'reader'], ['minibrowser', 'MiniBrowser over loopback HTTP']]) {
  console.log(`${name}, median from the click: parsed ${of(who, 'parsed').toFixed(0)} ms, ` +
    `loaded ${of(who, 'loaded').toFixed(0)} ms, painted ${of(who, 'painted').toFixed(0)} ms`);
}
console.log(`painted, reader against MiniBrowser: ratio ${(reader / base).toFixed(2)} (target <= 0.5)`);
