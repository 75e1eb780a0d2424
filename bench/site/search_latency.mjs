// Search latency: from the end of the 300ms debounce to the first results on screen, for the
// first search of a page and, as the baseline of the same run, a second search on that page.
// In Chromium (quenlor-serve on loopback) and, with --reader, in the reader's own window (the
// automation build in build-e2e, under the caller's display: run it through xvfb-run).
//   node bench/site/search_latency.mjs [--reader] [runs]      (default 7 runs)
import { openSite } from '../../tests/site/harness.mjs';

const reader = process.argv.includes('--reader');
const runs = Number(process.argv.filter((a) => /^\d+$/.test(a))[0] || 7);
const DEBOUNCE_MS = 300;
const QUERIES = ['圣别', '生命'];

// Installed in the page: times one query from its input event to the frame that shows results.
const MEASURE = `
  const [query, done] = [arguments[0], arguments[arguments.length - 1]];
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
      requestAnimationFrame(() => done(performance.now() - start));
    });
    observer.observe(results, { childList: true, subtree: true, characterData: true });
    field.value = query;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, 400);`;

async function chromiumRuns() {
  const site = await openSite();
  const rows = [];
  try {
    for (let i = 0; i < runs; i++) {
      const page = await site.newPage();
      await page.goto(`${site.origin}/`);
      await page.waitForSelector('.opencc-btn');
      await page.click('#trigger-search');
      const first = await page.evaluate(([script, query]) => new Promise((resolve) =>
        new Function(script).call(null, query, resolve)), [MEASURE, QUERIES[0]]);
      const second = await page.evaluate(([script, query]) => new Promise((resolve) =>
        new Function(script).call(null, query, resolve)), [MEASURE, QUERIES[1]]);
      rows.push([first - DEBOUNCE_MS, second - DEBOUNCE_MS]);
      await page.context().close();
    }
  } finally {
    await site.close();
  }
  return rows;
}

async function readerRuns() {
  const { openReader, siteOrigin, pageReady, waitFor } = await import('../../tests/e2e/harness.mjs');
  const session = await openReader();
  const rows = [];
  try {
    const driver = session.driver;
    for (let i = 0; i < runs; i++) {
      await driver.get(`${siteOrigin}/`);
      await pageReady(driver);
      await waitFor(() => driver.executeScript('return !!document.querySelector(".opencc-btn");'), 'the toolbar');
      await driver.executeScript('document.getElementById("trigger-search").click();');
      const first = await driver.executeAsyncScript(MEASURE, QUERIES[0]);
      const second = await driver.executeAsyncScript(MEASURE, QUERIES[1]);
      rows.push([first - DEBOUNCE_MS, second - DEBOUNCE_MS]);
    }
  } finally {
    await session.close();
  }
  return rows;
}

const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];
const rows = reader ? await readerRuns() : await chromiumRuns();
const first = median(rows.map((r) => r[0]));
const second = median(rows.map((r) => r[1]));
console.log(`${reader ? 'reader window' : 'chromium'}: ${runs} runs`);
const spread = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)}`;
console.log(`median after the debounce: first search of a page ${first.toFixed(0)} ms, second search ${second.toFixed(0)} ms`);
console.log(`spread: first ${spread(rows.map((r) => r[0]))} ms, second ${spread(rows.map((r) => r[1]))} ms`);
console.log(`first against second: ratio ${(first / Math.max(second, 1)).toFixed(2)}; target: first <= 50 ms`);
