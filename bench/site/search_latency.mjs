// Search latency: from the end of the 300ms debounce to the first results on screen, for the
// first search of a page and, as the baseline of the same run, a second search on that page.
// In Chromium (quenlor-serve on loopback) and, with --reader, in the reader's own window (the
// automation build in build-e2e, under the caller's display: run it through scripts/with-display).
// With --hover the pointer rests on the sidebar's search field for HOVER_MS before the click, as
// a reader's does on the way to it; without it the overlay opens as from the keyboard. The query
// arrives whole --typing=MS after the overlay opens (default 400 ms, faster than any reader types
// a Chinese word). Both the moment the results are in the page and the frame that shows them are
// reported: under Xvfb the web view draws in software, and the overlay's backdrop blur alone can
// hold that frame back by tens of milliseconds.
//   node bench/site/search_latency.mjs [--reader] [--hover] [--typing=MS] [runs]   (default 7 runs)
import { openSite } from '../../tests/site/harness.mjs';
import { keepShaderCache, median } from './common.mjs';

const reader = process.argv.includes('--reader');
const hover = process.argv.includes('--hover');
const HOVER_MS = 300;
const typingMs = Number((process.argv.find((a) => a.startsWith('--typing=')) || '=400').split('=')[1]);
const runs = Number(process.argv.filter((a) => /^\d+$/.test(a))[0] || 7);
const DEBOUNCE_MS = 300;
const QUERIES = ['圣别', '生命'];

// Installed in the page: times one query from its input event to its results in the page and to
// the frame that shows them, less the debounce.
const MEASURE = `
  const [query, typingMs, debounceMs, done] = arguments;
  const field = document.querySelector('#search .pagefind-ui__search-input');
  const results = document.querySelector('#search');
  const shown = () => document.querySelectorAll('.pagefind-ui__result').length > 0 &&
    [...document.querySelectorAll('.pagefind-ui__result-title')].some((t) => t.textContent.trim());
  const clear = document.querySelector('.pagefind-ui__search-clear');
  if (clear) clear.click();
  setTimeout(() => {
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (!shown()) return;
      observer.disconnect();
      const inPage = performance.now() - start - debounceMs;
      requestAnimationFrame(() => done([inPage, performance.now() - start - debounceMs]));
    });
    observer.observe(results, { childList: true, subtree: true, characterData: true });
    field.value = query;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, typingMs);`;

async function chromiumRuns() {
  const site = await openSite();
  const rows = [];
  try {
    for (let i = 0; i < runs; i++) {
      const page = await site.newPage();
      await page.goto(`${site.origin}/`);
      await page.waitForSelector('.opencc-btn');
      if (hover) {
        await page.hover('#book-search-input');
        await page.waitForTimeout(HOVER_MS);
      }
      await page.click('#trigger-search');
      const measure = (query) => page.evaluate(([script, ...args]) => new Promise((resolve) =>
        new Function(script).call(null, ...args, resolve)), [MEASURE, query, typingMs, DEBOUNCE_MS]);
      rows.push([await measure(QUERIES[0]), await measure(QUERIES[1])]);
      await page.context().close();
    }
  } finally {
    await site.close();
  }
  return rows;
}

async function readerRuns() {
  const { e2eBuildDir, openReader, siteOrigin, pageReady, waitFor } = await import('../../tests/e2e/harness.mjs');
  keepShaderCache(e2eBuildDir);
  const session = await openReader();
  const rows = [];
  try {
    const driver = session.driver;
    for (let i = 0; i < runs; i++) {
      await driver.get(`${siteOrigin}/`);
      await pageReady(driver);
      await waitFor(() => driver.executeScript('return !!document.querySelector(".opencc-btn");'), 'the toolbar');
      if (hover) {
        const field = await driver.findElement({ css: '#book-search-input' });
        // From elsewhere on the page: a pointer left on the field by the previous run enters nothing.
        await driver.actions().move({ x: 700, y: 400 }).move({ origin: field }).perform();
        await new Promise((resolve) => setTimeout(resolve, HOVER_MS));
      }
      await driver.executeScript('document.getElementById("trigger-search").click();');
      const measure = (query) => driver.executeAsyncScript(MEASURE, query, typingMs, DEBOUNCE_MS);
      rows.push([await measure(QUERIES[0]), await measure(QUERIES[1])]);
    }
  } finally {
    await session.close();
  }
  return rows;
}

// Each row: the first and the second search of a page, each [in the page, on screen].
const spread = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)}`;
const rows = reader ? await readerRuns() : await chromiumRuns();
const [firstInPage, first, second] = [[0, 0], [0, 1], [1, 1]].map(([search, at]) => rows.map((row) => row[search][at]));
console.log(`${reader ? 'reader window' : 'chromium'}${hover ? ', pointer on the field first' : ''}, ` +
  `query ${typingMs} ms after opening: ${runs} runs`);
console.log(`median after the debounce: first search of a page ${median(first).toFixed(0)} ms on screen ` +
  `(${median(firstInPage).toFixed(0)} ms in the page), second search ${median(second).toFixed(0)} ms on screen`);
console.log(`spread on screen: first ${spread(first)} ms, second ${spread(second)} ms`);
console.log(`runs in order, on screen (first/second): ${rows.map((row) => `${row[0][1].toFixed(0)}/${row[1][1].toFixed(0)}`).join(' ')}`);
console.log(`first against second: ratio ${(median(first) / Math.max(median(second), 1)).toFixed(2)}; target: first <= 50 ms`);
