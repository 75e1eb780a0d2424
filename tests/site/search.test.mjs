// The search overlay in Chromium: opening with the cursor in the field, finding and opening a
// day page, sub-results, the three ways of closing, and traditional-character queries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SEARCH_FIELD as FIELD, SEARCH_WORD as WORD, openInMode, siteWithDayPage, traditionalConverter } from './harness.mjs';

const toTraditional = traditionalConverter();
const shared = siteWithDayPage();

const open = (address, mode = 'cn', prepare = undefined) => openInMode(shared.site, address, { mode, prepare });

const overlayShown = (page) => page.evaluate(() => document.getElementById('search-overlay').classList.contains('visible'));

// Types a query and waits for the kit's result message; returns the result count it names.
async function search(page, query) {
  await page.fill(FIELD, query);
  const message = page.locator('.pagefind-ui__message');
  await message.filter({ hasText: new RegExp(`找到.*${query}`) }).waitFor();
  const found = (await message.textContent()).match(/^找到\s*(\d+)/);
  return found ? Number(found[1]) : 0;
}

// Clicks a link and waits for the page it leads to to start (its script-mode button is there).
// Only what is read next is waited for: the whole load also waits for the marking script and its
// data. A page that does not start fails naming the requests still unanswered, its likeliest cause.
async function follow(page, link, matches) {
  const unanswered = new Set();
  const asked = (request) => unanswered.add(request);
  const answered = (request) => unanswered.delete(request);
  page.on('request', asked).on('requestfinished', answered).on('requestfailed', answered);
  try {
    await link.click();
    await page.waitForURL(matches, { waitUntil: 'commit' });
    await page.waitForSelector('.opencc-btn');
  } catch (error) {
    error.message += `\nunanswered: ${[...unanswered].map((request) => request.url()).join(' ') || 'none'}`;
    throw error;
  } finally {
    page.off('request', asked).off('requestfinished', answered).off('requestfailed', answered);
  }
}

test('the trigger opens the overlay with the cursor in the field; a result opens its page', async () => {
  const page = await open('/');
  assert.equal(await overlayShown(page), false);
  await page.click('#trigger-search');
  assert.equal(await overlayShown(page), true);
  assert.equal(await page.evaluate((field) => document.activeElement === document.querySelector(field), FIELD), true);
  assert.equal(await page.getAttribute('#trigger-search', 'readonly'), '');

  assert.ok(await search(page, WORD) > 0);
  const link = page.locator('.pagefind-ui__result-link', { hasText: /周/ }).first();
  const target = new URL(await link.getAttribute('href'), shared.site.origin).pathname;
  assert.match(target, /^\/zelk\/.+\/\d+\.html$/);
  // The result's address also carries the query's words, for the page to mark them.
  await follow(page, link, (url) => url.pathname === target);
  assert.equal(await overlayShown(page), false);
  assert.ok((await page.textContent('.markdown-section')).includes(WORD));
});

test('results offer the headings of a page as sub-results', async () => {
  const page = await open(shared.day);
  await page.click('#trigger-search');
  await search(page, WORD);
  const nested = page.locator('.pagefind-ui__result-nested .pagefind-ui__result-link').first();
  await nested.waitFor();
  assert.match(await nested.getAttribute('href'), /\.html(\?[^#]*)?#%[0-9A-Fa-f]{2}/);

  // A sub-result of another page loads it with the heading 60px below the top, clear of the header.
  const other = page.locator('.pagefind-ui__result-nested .pagefind-ui__result-link')
    .filter({ hasNot: page.locator(`[href^="${shared.day}#"], [href^="${shared.day}?"]`) })
    .and(page.locator('[href*="#%"]')).first();
  const href = await other.getAttribute('href');
  await other.click();
  await page.waitForURL(new URL(href, shared.site.origin).href);
  await page.waitForSelector('.opencc-btn');
  await page.waitForTimeout(300);
  const top = await page.evaluate(() => {
    const fragment = location.hash.slice(1);
    const heading = document.getElementById(fragment) || document.getElementById(decodeURIComponent(fragment));
    return heading.getBoundingClientRect().top - document.querySelector('.book-body').getBoundingClientRect().top;
  });
  assert.ok(Math.abs(top - 60) <= 2, `heading at ${top}px`);
});

test('the backdrop, the close button and Escape close the overlay; clicks inside do not', async () => {
  const page = await open(shared.day);
  const closers = {
    backdrop: () => page.mouse.click(5, 795),
    button: () => page.click('#close-search-btn'),
    escape: () => page.keyboard.press('Escape'),
  };
  for (const [name, close] of Object.entries(closers)) {
    await page.click('#trigger-search');
    await page.keyboard.type(WORD);
    await page.click('#search-container', { position: { x: 5, y: 5 } });
    await page.click(FIELD);
    assert.equal(await overlayShown(page), true, `still open before ${name}`);
    await close();
    assert.equal(await overlayShown(page), false, name);
  }
  // Escape in the field also emptied it; the other closings keep the query.
  await page.click('#trigger-search');
  assert.equal(await page.inputValue(FIELD), '');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');  // hidden: nothing happens
  assert.equal(await overlayShown(page), false);
});

test('in traditional mode a query typed as the page shows it finds the simplified index', async () => {
  const simplified = await open(shared.day, 'cn');
  await simplified.click('#trigger-search');
  const expected = await search(simplified, WORD);
  assert.ok(expected > 0);
  // Without the converter the traditional form is not in the index.
  assert.equal(await search(simplified, toTraditional(WORD)), 0);

  const traditional = await open(shared.day, 'tw');
  await traditional.waitForFunction(() => typeof window.OpenCC === 'object');
  await traditional.click('#trigger-search');
  assert.equal(await search(traditional, toTraditional(WORD)), expected);
});

// The overlay's results as shown, once each has its page data: every link (the page and its
// headings) with its text, and every excerpt.
async function shownResults(page) {
  await page.waitForFunction(() => document.querySelector('#search .pagefind-ui__result') &&
    !document.querySelector('#search .pagefind-ui__result .pagefind-ui__loading'));
  return page.$$eval('#search .pagefind-ui__result', (items) => items.map((item) => ({
    links: [...item.querySelectorAll('.pagefind-ui__result-link')]
      .map((link) => `${link.getAttribute('href')} ${link.textContent.trim()}`),
    excerpts: [...item.querySelectorAll('.pagefind-ui__result-excerpt')].map((excerpt) => excerpt.textContent.trim()),
  })));
}

// The kit on its own: the module that the site's script puts in front of the engine, and that
// searches ahead, replaced by the bare engine.
const BARE_ENGINE = `export * from '/pagefind/pagefind.js';
export function searchAhead() { return Promise.resolve([]); }`;

// The page starts the engine when the pointer reaches the search field, before the kit has given
// it its options, and searches ahead while the kit waits out its debounce; the kit must show
// what it shows on its own, whatever was searched before.
test('searching ahead leaves the results as the kit alone finds them', async () => {
  const bare = await open(shared.day, 'cn', (context) => context.route('**/js/search/pagefind.js',
    (route) => route.fulfill({ contentType: 'text/javascript', body: BARE_ENGINE })));
  const warmed = await open(shared.day);
  await warmed.hover('#book-search-input');
  await warmed.waitForFunction(() => performance.getEntriesByType('resource')
    .some((entry) => entry.name.endsWith('/pagefind/pagefind.js')));
  const pages = [warmed, bare];
  for (const page of pages) await page.click('#trigger-search');
  const cases = [
    { query: '主', how: 'a word on many pages' },
    { query: '一', how: 'a word that begins words of two index chunks, of which it loads one' },
    { query: WORD, how: 'typed key by key', keys: true },
    { query: '生命', how: 'another word' },
    { query: WORD, how: 'a query searched ahead before, asked again' },
    { query: '主', how: 'the first word again, after other words loaded their index chunks' },
  ];
  for (const { query, how, keys } of cases) {
    const [ahead, alone] = await Promise.all(pages.map(async (page) => {
      if (keys) {
        await page.fill(FIELD, '');
        await page.type(FIELD, query.slice(0, -1), { delay: 60 });
      }
      const total = await search(page, query);
      return { total, results: await shownResults(page) };
    }));
    assert.ok(alone.total > 0, how);
    assert.deepEqual(ahead, alone, how);
  }
});

// Lessons of the same name recur across series: a day page's result names its series, as the
// menu names it; and the overlay reopened, on the same page or on the one a result led to,
// comes back with the last query and its results.
test('results name their series; the reopened overlay keeps the last query and its results', async () => {
  const page = await open('/');
  await page.click('#trigger-search');
  const count = await search(page, WORD);
  assert.ok(count > 0);
  const titled = () => page.$$eval('#search .pagefind-ui__result', (items) =>
    items.map((item) => item.querySelector('.pagefind-ui__result-link')).map((link) => {
      const series = link.getAttribute('href').match(/^\/zelk\/([^/]+)\//)?.[1];
      const menu = series && [...document.querySelectorAll('.book-summary a')]
        .find((entry) => entry.getAttribute('href') === `/zelk/${series}`);
      return { title: link.textContent.trim(), series: menu ? menu.textContent.trim() : null };
    }));
  await page.waitForFunction(() => !document.querySelector('#search .pagefind-ui__result .pagefind-ui__loading'));
  const first = await titled();
  const days = first.filter((result) => result.series);
  assert.ok(days.length > 0);
  for (const { title, series } of days) assert.ok(title.endsWith(` · ${series}`), title);

  const shown = async () => ({ query: await page.inputValue(FIELD), results: await shownResults(page) });
  const before = await shown();
  // Closed by its button (Escape in the field empties the query first, and keeps nothing).
  await page.click('#close-search-btn');
  assert.equal(await overlayShown(page), false);
  await page.click('#trigger-search');
  assert.deepEqual(await shown(), before);

  const link = page.locator('.pagefind-ui__result-title .pagefind-ui__result-link').first();
  const target = new URL(await link.getAttribute('href'), shared.site.origin).pathname;
  await follow(page, link, (url) => url.pathname === target);
  await page.keyboard.press('s');
  assert.equal(await overlayShown(page), true);
  await page.locator('.pagefind-ui__message').filter({ hasText: new RegExp(`找到.*${WORD}`) }).waitFor();
  assert.deepEqual(await shown(), before);
});
