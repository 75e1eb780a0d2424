// The theme's layout in a real browser: the home page, a day page, a list page and a hymn page
// at a wide, a middle and a narrow window; screenshots go to build/test-screenshots/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSite, buildDir } from './harness.mjs';
import { packedSiteDir, listFiles, classifyPages } from './site_pages.mjs';

const shots = path.join(buildDir, 'test-screenshots');
let site, addresses;
before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  const pages = classifyPages(listFiles(packedSiteDir()));
  const first = (kind) => pages.find((p) => p.kind === kind).address;
  addresses = { home: '/', day: first('day'), list: first('series'), hymn: first('hymn') };
  site = await openSite();
});
after(async () => { await site?.close(); });

// Opens a page with outside hosts cut off, once the book runtime has started: wider than
// 600px it opens the sidebar itself (the default state), narrower it leaves it closed.
async function open(address, width, height = 800) {
  const page = await site.newPage({ viewport: { width, height } });
  const failures = [];
  page.on('pageerror', (error) => failures.push(`uncaught: ${error}`));
  await page.route((url) => !url.href.startsWith(site.origin), (route) => route.abort());
  page.on('response', (r) => { if (r.status() >= 400) failures.push(`${r.status()} ${r.url()}`); });
  await page.goto(`${site.origin}${address}`, { waitUntil: 'load' });
  await page.waitForSelector('.opencc-btn');
  await page.evaluate(() => document.fonts.ready);
  assert.equal(await page.evaluate(() => document.querySelector('.book').classList.contains('with-summary')),
    width > 600, `the runtime opens the sidebar at ${width}px only when wider than 600px`);
  await page.waitForTimeout(350);  // the sidebar's 250ms slide
  return { page, failures };
}

const box = (page, selector) => page.evaluate((s) => {
  const el = document.querySelector(s);
  const r = el.getBoundingClientRect();
  const style = getComputedStyle(el);
  return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height,
    position: style.position, display: style.display, float: style.float, color: style.color };
}, selector);

test('wide window: sidebar, sticky header, arrows at the sides, theme styles', async () => {
  for (const [name, address] of Object.entries(addresses)) {
    const { page, failures } = await open(address, 1280);
    assert.deepEqual(failures, [], name);
    const sidebar = await box(page, '.book-summary');
    assert.deepEqual([sidebar.left, sidebar.width, sidebar.top, sidebar.height], [0, 300, 0, 800], name);
    assert.equal((await box(page, '.book-body')).left, 300);
    assert.equal((await box(page, '.book-header h1')).display, 'none');
    assert.ok(await page.evaluate(() => document.fonts.check('40px FontAwesome')), 'icon font loaded');
    const next = await box(page, '#xiayige');
    const prev = await box(page, '#shangyige');
    assert.deepEqual([next.position, next.right, next.top, next.bottom], ['fixed', 1280, 50, 800], name);
    assert.deepEqual([prev.position, prev.left, prev.top], ['fixed', 300, 50], name);
    assert.ok(next.width >= 90 && next.width <= 150);
    const inner = await box(page, '.page-inner');
    assert.ok(inner.width <= 800 && Math.abs((inner.left - 300) - (1280 - inner.right)) <= 1, 'content centred');
    assert.equal((await box(page, '#search-overlay')).display, 'none');
    if (name === 'day' || name === 'list') {
      assert.equal((await box(page, 'ul.summary li.current-menu-item > a')).color, 'rgb(13, 103, 217)');
    }
    await page.screenshot({ path: path.join(shots, `wide-${name}.png`) });

    // The page starts at its top, its heading clear of the header; the header stays at the top
    // of the scrolled page.
    const header = await box(page, '.book-header');
    assert.ok((await box(page, 'section.markdown-section > h1')).top >= header.bottom, `${name}: heading under the header`);
    assert.equal(header.position, 'sticky');
    assert.ok(header.height >= 50);
    await page.evaluate(() => { document.querySelector('.book-body').scrollTop = 600; });
    await page.waitForTimeout(200);  // let the scroll handlers run (scrolling down may hide the header)
    await page.evaluate(() => document.querySelector('.book-header').classList.remove('header-hidden'));
    await page.waitForTimeout(300);  // the header's 0.2s transition
    const scrolled = await page.evaluate(() => document.querySelector('.book-body').scrollTop);
    if (scrolled > 0) assert.equal((await box(page, '.book-header')).top, 0, name);

    // An open dropdown of the header (the reading settings, when the toolbar has it) stays
    // inside the window and above the arrows.
    const dropdown = await page.evaluate(() => {
      const menu = document.querySelector('.book-header .dropdown-menu');
      if (!menu) return null;
      menu.classList.add('open');
      const r = menu.getBoundingClientRect();
      const top = document.elementFromPoint(r.right - 5, r.bottom - 5);
      return { right: r.right, inside: menu.contains(top) };
    });
    if (dropdown) assert.deepEqual([dropdown.right <= 1280, dropdown.inside], [true, true], name);
    await page.close();
  }
});

test('middle window: the arrows sit side by side at the end of the page', async () => {
  const { page } = await open(addresses.day, 1000);
  const next = await box(page, '#xiayige');
  const prev = await box(page, '#shangyige');
  const section = await box(page, 'section.markdown-section');
  const body = await box(page, '.book-body');
  for (const arrow of [prev, next]) {
    assert.deepEqual([arrow.position, arrow.float, arrow.height], ['static', 'left', 60]);
    assert.ok(arrow.top >= section.bottom, 'below the text');
  }
  assert.equal(prev.top, next.top);
  assert.ok(Math.abs(prev.width - next.width) < 1 && Math.abs(prev.width + next.width - (body.width - 15)) < 20);
  await page.evaluate(() => { const b = document.querySelector('.book-body'); b.scrollTop = b.scrollHeight; });
  await page.waitForTimeout(100);
  await page.screenshot({ path: path.join(shots, 'middle-day-end.png') });
  await page.close();
});

test('narrow window: the sidebar takes the width less 60px and pushes the page aside', async () => {
  const { page } = await open(addresses.list, 500);
  const closed = await box(page, '.book-summary');
  assert.equal(closed.width, 440);
  assert.ok(closed.right <= 0, 'closed at first');
  await page.evaluate(() => document.querySelector('.book').classList.add('with-summary'));
  await page.waitForTimeout(400);
  const open_ = await box(page, '.book-summary');
  assert.deepEqual([open_.left, open_.width], [0, 440]);
  assert.equal((await box(page, '.book-body')).left, 440);
  await page.screenshot({ path: path.join(shots, 'narrow-list-open.png') });
  await page.close();
});
