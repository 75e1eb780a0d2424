// Reading as a reader does, in Chromium: a heading address wins over the stored offset, the
// current menu entry stays in sight, a traditional page is never painted in simplified
// characters, clicks and queries made while the converter loads still count, the keys belong
// to the search while it is open, arrows without a target are out of the way, and no page
// throws.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, traditionalConverter } from './harness.mjs';
import { classifyPages, listFiles, packedSiteDir } from './site_pages.mjs';

const toTraditional = traditionalConverter();
const LIBRARY = '/static/themes/o/js/full.js';
const WORD = '圣别';  // in the text of many day pages
const FIELD = '#search .pagefind-ui__search-input';

let site;
let pages;   // every page of the site by kind
let menu;    // addresses read from the menu

before(async () => {
  site = await openSite();
  pages = classifyPages(listFiles(packedSiteDir()));
  const page = await site.newPage();
  await page.goto(`${site.origin}/`);
  menu = await page.evaluate(() => {
    const href = (li) => li.querySelector(':scope > a').getAttribute('href');
    const series = [...document.querySelectorAll('.summary > li')].filter((li) => li.querySelector(':scope > ul'));
    const groups = [...series[series.length - 1].querySelectorAll(':scope > ul > li')];
    const days = [...groups[groups.length - 1].querySelectorAll(':scope > ul > li')];
    return { newestSeries: href(series[0]), oldestLastDay: href(days[days.length - 1]) };
  });
  await page.context().close();
});
after(async () => { await site?.close(); });

// Holds every request for the converter library of a context until release() is called.
async function holdLibrary(context) {
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  await context.route(`**${LIBRARY}`, async (route) => {
    await gate;
    await route.continue();
  });
  return release;
}

// A page in a fresh context with the given local storage, recording uncaught errors; with
// `hold` the converter library is held back until page.releaseLibrary() is called.
async function open(address, { storage = {}, width = 1280, height = 720, hold = false, wait = true } = {}) {
  const context = await site.browser.newContext({ viewport: { width, height } });
  await context.addInitScript((values) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
  }, storage);
  const release = hold ? await holdLibrary(context) : null;
  const page = await context.newPage();
  page.releaseLibrary = release;
  page.errors = [];
  page.dialogs = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.on('dialog', (dialog) => { page.dialogs.push(dialog.message()); dialog.accept(); });
  await page.goto(site.origin + address, { waitUntil: wait ? 'load' : 'commit' });
  if (wait) await page.waitForSelector('.opencc-btn');
  return page;
}

const firstOf = (kind) => pages.find((p) => p.kind === kind).address;

// A content heading of a day page (the id is its percent-encoded text).
async function headingOf(address) {
  const page = await open(address);
  const id = await page.evaluate(() => {
    const headings = [...document.querySelectorAll('.markdown-section h2[id]')];
    return headings[headings.length - 1].id;
  });
  await page.context().close();
  return id;
}

const headingTop = (page) => page.evaluate(() => {
  const fragment = location.hash.slice(1);
  const heading = document.getElementById(fragment) || document.getElementById(decodeURIComponent(fragment));
  return heading.getBoundingClientRect().top - document.querySelector('.book-body').getBoundingClientRect().top;
});

test('an address naming a heading lands there, not at the offset the page was left at', async () => {
  const day = firstOf('day');
  const id = await headingOf(day);
  const page = await open(`${day}#${id}`, { storage: { [`scrollPos-${day}`]: '40' } });
  await page.waitForTimeout(400);
  const top = await headingTop(page);
  assert.ok(Math.abs(top - 60) <= 2, `heading at ${top}px`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the current menu entry is brought into sight when the stored sidebar offset hides it', async () => {
  const page = await open(menu.oldestLastDay, { storage: { sidebarScrollPos: '0' } });
  await page.waitForTimeout(300);
  const place = await page.evaluate(() => {
    const box = document.querySelector('.book-summary').getBoundingClientRect();
    const entry = document.querySelector('.summary li.current-menu-item > a').getBoundingClientRect();
    return { top: entry.top - box.top, bottom: box.bottom - entry.bottom };
  });
  assert.ok(place.top >= 0 && place.bottom >= 0, `entry at ${JSON.stringify(place)}`);

  // An entry already in sight leaves the stored offset alone.
  const kept = await open(menu.newestSeries, { storage: { sidebarScrollPos: '0' } });
  await kept.waitForTimeout(300);
  assert.equal(await kept.evaluate(() => document.querySelector('.book-summary').scrollTop), 0);
  await page.context().close();
  await kept.context().close();
});

test('a traditional page is never painted in simplified characters, however slow the converter', async () => {
  const day = firstOf('day');
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 720 } });
  // Before every frame: is the page visible while its heading still reads simplified?
  await context.addInitScript(() => {
    localStorage.setItem('gitbook-opencc-mode', 'tw');
    window.paintProbe = { simplified: 0, shown: 0 };
    let original = null;
    const sample = () => {
      const heading = document.querySelector('.markdown-section h1');
      const book = document.querySelector('.book');
      if (heading && original === null) original = window.paintProbe.original = heading.textContent;
      if (heading && book && getComputedStyle(book).visibility !== 'hidden') {
        if (heading.textContent === original) window.paintProbe.simplified += 1;
        else window.paintProbe.shown += 1;
      }
      if (window.paintProbe.shown < 5) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  const release = await holdLibrary(context);
  const page = await context.newPage();
  // Not to the load event: the held library keeps it from coming.
  await page.goto(site.origin + day, { waitUntil: 'commit' });
  await page.waitForSelector('.opencc-btn', { state: 'attached' });
  await page.waitForTimeout(1000);  // frames go by while the converter is held back
  release();
  await page.waitForFunction(() => window.paintProbe.shown >= 5, null, { timeout: 20000 });
  assert.deepEqual(await page.evaluate(() => window.paintProbe.simplified), 0);
  const original = await page.evaluate(() => window.paintProbe.original);
  assert.equal(await page.textContent('.markdown-section h1'), toTraditional(original));
  await context.close();
});

test('a script-mode click made while the converter loads takes effect when it has loaded', async () => {
  const day = firstOf('day');
  const page = await open(day, { storage: { 'gitbook-opencc-mode': 'tw' }, hold: true, wait: false });
  await page.waitForSelector('.opencc-btn', { state: 'attached' });
  const simplified = await page.evaluate(() => document.querySelector('.markdown-section h1').textContent);
  // The page is still waiting for its own conversion: the button shows that it is busy.
  assert.equal(await page.locator('.opencc-btn .fa-spinner').count(), 1);
  await page.evaluate(() => document.querySelector('.opencc-btn').click());
  page.releaseLibrary();
  await page.waitForFunction(() => localStorage.getItem('gitbook-opencc-mode') === 'cn', null, { timeout: 20000 });
  await page.waitForFunction(() => !document.querySelector('.opencc-btn .fa-spinner'));
  // Converted to traditional for the page's start, then back for the click.
  assert.equal(await page.textContent('.markdown-section h1'), simplified);
  assert.equal((await page.textContent('.opencc-btn')).trim(), '繁');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a traditional query typed before the converter has loaded finds what it finds later', async () => {
  const day = firstOf('day');
  const count = async (page) => Number(((await page.textContent('.pagefind-ui__message')) || '').match(/^找到\s*(\d+)/)?.[1] ?? 0);
  const later = await open(day, { storage: { 'gitbook-opencc-mode': 'tw' } });
  await later.waitForFunction(() => typeof window.OpenCC === 'object');
  await later.keyboard.press('/');
  await later.fill(FIELD, toTraditional(WORD));
  await later.locator('.pagefind-ui__message').filter({ hasText: /找到/ }).waitFor();
  const expected = await count(later);
  assert.ok(expected > 0);

  const early = await open(day, { storage: { 'gitbook-opencc-mode': 'tw' }, hold: true, wait: false });
  await early.waitForSelector(FIELD, { state: 'attached' });
  await early.keyboard.press('/');
  await early.fill(FIELD, toTraditional(WORD));
  // The kit searches 300ms after the last keystroke: let that search run without the converter.
  await early.waitForTimeout(1500);
  assert.equal(await early.evaluate(() => typeof window.OpenCC), 'undefined', 'searched before the converter loaded');
  early.releaseLibrary();
  await early.waitForFunction((n) => {
    const message = document.querySelector('.pagefind-ui__message');
    return message && new RegExp(`^找到\\s*${n}\\b`).test(message.textContent);
  }, expected, { timeout: 20000 });
  await later.context().close();
  await early.context().close();
});

test('Enter on the search trigger opens the search in the same window', async () => {
  const page = await open('/');
  const opened = [];
  page.context().on('page', (other) => opened.push(other.url()));
  await page.focus('#trigger-search');
  await page.keyboard.press('Enter');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => document.getElementById('search-overlay').classList.contains('visible')), true);
  assert.equal(await page.evaluate((field) => document.activeElement === document.querySelector(field), FIELD), true);
  assert.deepEqual(opened, []);
  assert.equal(page.url(), `${site.origin}/`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('keys pressed in the open search never turn the page behind it', async () => {
  const day = firstOf('day');
  const page = await open(day);
  await page.click('#trigger-search');
  await page.fill(FIELD, WORD);
  const link = page.locator('.pagefind-ui__result-link').first();
  await link.waitFor();
  for (const focus of [FIELD, '.pagefind-ui__result-link', '#search-container']) {
    await page.evaluate((selector) => {
      const element = document.querySelector(selector);
      if (!element.hasAttribute('tabindex') && element.id === 'search-container') element.tabIndex = -1;
      element.focus();
    }, focus);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
  }
  await page.waitForTimeout(500);
  assert.equal(new URL(page.url()).pathname, day);
  assert.equal(await page.evaluate(() => document.querySelector('.book').classList.contains('is-loading')), false);
  await page.context().close();
});

test('arrows without a target are hidden; the others are shown', async () => {
  const cases = [
    // [address, previous shown, next shown]
    ['/', false, false],
    ['/shige', false, false],
    [firstOf('hymn'), false, false],
    [firstOf('lessons'), false, false],
    [menu.newestSeries, false, true],
    [firstOf('day'), true, true],
  ];
  for (const [address, previous, next] of cases) {
    for (const width of [1280, 1000]) {
      const page = await open(address, { width });
      const shown = await page.evaluate(() => ['#shangyige', '#xiayige'].map((selector) => {
        const arrow = document.querySelector(selector);
        const style = getComputedStyle(arrow);
        return style.visibility === 'visible' && style.pointerEvents !== 'none' && !arrow.hasAttribute('aria-disabled');
      }));
      assert.deepEqual(shown, [previous, next], `${address} at ${width}px`);
      await page.context().close();
    }
  }
});

test('search results keep no empty picture column', async () => {
  const page = await open(firstOf('day'));
  await page.click('#trigger-search');
  await page.fill(FIELD, WORD);
  await page.locator('.pagefind-ui__result').first().waitFor();
  const layout = await page.evaluate(() => {
    const result = document.querySelector('.pagefind-ui__result');
    const inner = result.querySelector('.pagefind-ui__result-inner');
    return { thumbs: document.querySelectorAll('.pagefind-ui__result-thumb').length,
      offset: inner.getBoundingClientRect().left - result.getBoundingClientRect().left };
  });
  assert.equal(layout.thumbs, 0);
  assert.ok(layout.offset < 20, `text starts ${layout.offset}px in`);
  await page.context().close();
});

// Every page kind at every width: scrolled to the end and back, a heading anchor clicked, the
// keys pressed, without one uncaught error.
test('no page kind throws at any width', async () => {
  const kinds = [...new Set(pages.map((p) => p.kind))];
  for (const kind of kinds) {
    for (const width of [1280, 1000, 500]) {
      const address = firstOf(kind);
      const page = await open(address, { width });
      await page.evaluate(async () => {
        const body = document.querySelector('.book-body');
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        for (const top of [body.scrollHeight, body.scrollHeight / 2, body.scrollHeight, 0]) {
          body.scrollTop = top;
          await frame();
        }
        for (const anchor of [...document.querySelectorAll('.page-inner .anchorjs-link')].slice(0, 3)) {
          anchor.click();
          await frame();
        }
      });
      await page.setViewportSize({ width: width === 1280 ? 1000 : 1280, height: 720 });
      await page.evaluate(() => { const b = document.querySelector('.book-body'); b.scrollTop = b.scrollHeight; });
      await page.waitForTimeout(150);
      assert.deepEqual(page.errors, [], `${kind} (${address}) at ${width}px`);
      await page.context().close();
    }
  }
});

test('a heading anchor changes the address and brings its heading under the header', async () => {
  const day = firstOf('day');
  const page = await open(day);
  const href = await page.evaluate(() => {
    const anchors = document.querySelectorAll('.markdown-section h2 .anchorjs-link');
    const anchor = anchors[anchors.length - 1];
    anchor.click();
    return anchor.getAttribute('href');
  });
  await page.waitForTimeout(300);
  assert.equal(new URL(page.url()).hash, href);
  const top = await headingTop(page);
  assert.ok(Math.abs(top - 60) <= 2, `heading at ${top}px`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
