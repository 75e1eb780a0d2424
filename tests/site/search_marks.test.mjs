// Where the words were found, and the keys, in Chromium: a search result marks the query's
// words on the page it opens and brings the first into view, in either script; Escape and the
// next page take the marks away; "/", "s", "?", "f" and Escape do what the keys overlay says,
// and none of them fires while the reader types.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SEARCH_FIELD as FIELD, SEARCH_WORD as WORD, openInMode, siteWithDayPage, traditionalConverter } from './harness.mjs';

const toTraditional = traditionalConverter();
const shared = siteWithDayPage();

const open = (address, mode = 'cn') => openInMode(shared.site, address, { mode, viewport: { width: 1280, height: 720 } });

// Searches and opens the first day-page result; resolves to the marks of the page it opened.
async function openResult(page, query) {
  await page.keyboard.press('/');
  await page.fill(FIELD, query);
  const link = page.locator('.pagefind-ui__result-title .pagefind-ui__result-link', { hasText: /周/ }).first();
  await link.waitFor();
  const href = await link.getAttribute('href');
  await link.click();
  await page.waitForURL((url) => url.href.startsWith(new URL(href, shared.site.origin).href.split('#')[0]));
  await page.waitForSelector('.opencc-btn');
  await page.waitForSelector('mark.pagefind-highlight', { timeout: 10000 });
  return marks(page);
}

const marks = (page) => page.evaluate(() => {
  const all = [...document.querySelectorAll('mark.pagefind-highlight')];
  const body = document.querySelector('.book-body').getBoundingClientRect();
  const first = all[0] && all[0].getBoundingClientRect();
  // The kit cuts a Chinese query into words as its index does, so a query's word may come out
  // as marks side by side: runs of adjacent marks are what the reader sees marked.
  const runs = [];
  for (const mark of all) {
    let previous = mark.previousSibling;
    while (previous && previous.nodeType === 3 && previous.nodeValue === '') previous = previous.previousSibling;
    if (previous && previous.nodeType === 1 && previous.matches('mark.pagefind-highlight')) runs[runs.length - 1] += mark.textContent;
    else runs.push(mark.textContent);
  }
  return {
    runs: [...new Set(runs)],
    pieces: [...new Set(all.map((mark) => mark.textContent))],
    outsidePage: all.filter((mark) => !mark.closest('.page-inner')).length,
    firstInView: !!first && first.top >= body.top && first.bottom <= body.bottom,
    count: all.length,
  };
});

test('a result marks the query\'s words on its page and brings the first into view', async () => {
  const page = await open(shared.day);
  const found = await openResult(page, WORD);
  assert.ok(found.runs.includes(WORD), found.runs.join());
  assert.ok(found.pieces.every((piece) => WORD.includes(piece)), found.pieces.join());
  assert.equal(found.outsidePage, 0);
  assert.ok(found.firstInView, 'the first mark is on screen');
  const section = await page.textContent('.markdown-section');

  // Escape takes the marks away and leaves the text as it was.
  await page.keyboard.press('Escape');
  assert.equal((await marks(page)).count, 0);
  assert.equal(await page.textContent('.markdown-section'), section);

  // The next page has none.
  await page.click('#xiayige');
  await page.waitForSelector('.opencc-btn');
  assert.equal((await marks(page)).count, 0);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('in traditional mode a traditional query marks the words as the page shows them', async () => {
  const page = await open(shared.day, 'tw');
  const found = await openResult(page, toTraditional(WORD));
  assert.ok(found.runs.includes(toTraditional(WORD)), found.runs.join());
  assert.ok(found.pieces.every((piece) => toTraditional(WORD).includes(piece)), found.pieces.join());
  assert.ok(found.firstInView);
  // The marks sit in converted text: the page still reads traditional around them.
  assert.equal(await page.evaluate(() => localStorage.getItem('gitbook-opencc-mode')), 'tw');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

const overlayShown = (page) => page.evaluate(() => document.getElementById('search-overlay').classList.contains('visible'));
const keysShown = (page) => page.evaluate(() => !!document.querySelector('#keys-overlay.visible'));

test('"/" and "s" open the search with an empty field; "?" lists the keys; Escape closes', async () => {
  const page = await open(shared.day);
  for (const key of ['/', 's']) {
    await page.keyboard.press(key);
    assert.equal(await overlayShown(page), true, key);
    assert.equal(await page.inputValue(FIELD), '', `${key} is not typed into the field`);
    assert.equal(await page.evaluate((field) => document.activeElement === document.querySelector(field), FIELD), true);
    await page.keyboard.press('Escape');
    assert.equal(await overlayShown(page), false);
  }
  // "s" no longer folds the sidebar as well.
  assert.equal(await page.evaluate(() => document.querySelector('.book').classList.contains('with-summary')), true);

  await page.keyboard.press('?');
  assert.equal(await keysShown(page), true);
  const listed = await page.textContent('#keys-overlay');
  for (const key of ['←', '→', '/', 's', 'Esc', 'f', '?']) assert.ok(listed.includes(key), `lists ${key}`);
  await page.keyboard.press('Escape');
  assert.equal(await keysShown(page), false);

  // "f" opens the reading settings; Escape closes them.
  await page.keyboard.press('f');
  assert.equal(await page.locator('.font-settings .dropdown-menu.open').count(), 1);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.font-settings .dropdown-menu.open').count(), 0);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('no key of the site fires while the reader types in a field', async () => {
  const page = await open(shared.day);
  await page.keyboard.press('/');
  await page.keyboard.type('s/?f');
  assert.equal(await page.inputValue(FIELD), 's/?f');
  assert.equal(await keysShown(page), false);
  assert.equal(await page.locator('.font-settings .dropdown-menu.open').count(), 0);
  await page.context().close();
});
