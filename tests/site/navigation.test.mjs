// The site's navigation script in Chromium: menu index and open branch, previous/next targets
// and arrow keys, scroll memory, folding, header hiding, the follow link and the toolbar order.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { openSite } from './harness.mjs';

let site;
let menu;  // addresses read from the menu's structure (not from the script's index)

before(async () => {
  site = await openSite();
  const page = await site.newPage();
  await page.goto(`${site.origin}/`);
  menu = await page.evaluate(() => {
    const href = (li) => li.querySelector(':scope > a').getAttribute('href');
    const kids = (li) => [...li.querySelectorAll(':scope > ul > li')];
    const top = [...document.querySelectorAll('.summary > li')];
    const series = top.filter((li) => li.querySelector(':scope > ul'));
    const outside = top.filter((li) => !li.querySelector(':scope > ul'));
    const middle = series[1];
    const groups = kids(middle);
    const oldestGroups = kids(series[series.length - 1]);
    return {
      entries: document.querySelectorAll('.summary li').length,
      newestSeries: href(series[0]),
      newestFirstGroup: href(kids(series[0])[0]),
      group: href(groups[1]),
      monday: href(kids(groups[1])[0]),
      tuesday: href(kids(groups[1])[1]),
      friday: href(kids(groups[1])[4]),
      saturday: href(kids(groups[1])[5]),
      nextGroup: href(groups[2]),
      oldestFriday: href(kids(oldestGroups[oldestGroups.length - 1])[4]),
      oldestLastDay: href(kids(oldestGroups[oldestGroups.length - 1])[5]),
      firstOutside: href(outside[0]),
      otherSeries: href(series[2]),
    };
  });
  await page.context().close();
});
after(async () => { await site?.close(); });

// Uncaught errors of every page a test opened; each test ends with none.
let pageErrors = [];
afterEach(() => {
  const errors = pageErrors;
  pageErrors = [];
  assert.deepEqual(errors, [], 'uncaught page errors');
});

async function open(path, options) {
  const page = await site.newPage(options);
  page.on('pageerror', (error) => pageErrors.push(`${page.url()}: ${error}`));
  await page.goto(site.origin + path);
  await page.waitForSelector('.opencc-btn');  // the runtime's queue has run
  return page;
}

const arrows = (page) => page.evaluate(() => [
  document.getElementById('shangyige').getAttribute('href'),
  document.getElementById('xiayige').getAttribute('href'),
]);

test('menu entries are numbered in document order and the current branch is opened', async () => {
  const page = await open(menu.saturday);
  const state = await page.evaluate(() => {
    const items = [...document.querySelectorAll('.summary li')];
    const current = document.querySelector('.summary li.current-menu-item');
    const ancestors = [];
    for (let li = current.parentElement.closest('li'); li; li = li.parentElement.closest('li')) ancestors.push(li);
    return {
      ids: items.every((li, i) => li.id === `wzlist${i}`),
      ancestorsOpen: ancestors.map((li) => li.classList.contains('open')),
      ancestorMenusShown: ancestors.map((li) => getComputedStyle(li.querySelector(':scope > ul')).display !== 'none'),
      othersOpen: document.querySelectorAll('.summary li.open').length,
    };
  });
  assert.equal(state.ids, true);
  assert.deepEqual(state.ancestorsOpen, [true, true]);
  assert.deepEqual(state.ancestorMenusShown, [true, true]);
  assert.equal(state.othersOpen, 2);
  assert.equal(menu.entries, 472);

  // On a lesson group's list page the group's own sub-menu stays closed.
  const groupPage = await open(menu.group);
  assert.equal(await groupPage.evaluate(() => getComputedStyle(
    document.querySelector('.summary li.current-menu-item > ul')).display), 'none');
});

test('previous and next follow the menu order', async () => {
  const cases = [
    // [page, previous, next]
    [menu.monday, menu.group, menu.tuesday],
    [menu.saturday, menu.friday, menu.nextGroup],
    [menu.newestSeries, '#', menu.newestFirstGroup],
    [menu.oldestLastDay, menu.oldestFriday, menu.firstOutside],
    ['/shige', '', ''],
    ['/', '', ''],
  ];
  for (const [path, previous, next] of cases) {
    const page = await open(path);
    const [prev, nxt] = await arrows(page);
    assert.equal(prev, previous, `previous of ${path}`);
    assert.equal(nxt, next, `next of ${path}`);
    await page.context().close();
  }
});

test('arrow keys open the targets in the same window, never from the search field', async () => {
  const page = await open(menu.saturday);
  await page.keyboard.press('ArrowRight');
  await page.waitForURL(site.origin + menu.nextGroup);
  await page.waitForSelector('.opencc-btn');
  await page.keyboard.press('ArrowLeft');
  await page.waitForURL(site.origin + menu.saturday);

  // Typing in the search field pages nowhere.
  await page.waitForSelector('.opencc-btn');
  await page.click('#trigger-search');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(300);
  assert.equal(page.url(), site.origin + menu.saturday);

  // The oldest series' last day leads out of the site to the first outside entry.
  const last = await open(menu.oldestLastDay);
  await last.route(`${menu.firstOutside}**`, (route) => route.fulfill({ contentType: 'text/html', body: 'notes' }));
  await last.keyboard.press('ArrowRight');
  await last.waitForURL(menu.firstOutside);
});

test('arrow keys without a target cancel the default action and stay on the page', async () => {
  const context = await site.browser.newContext();
  // Registered before the site's script; reads the outcome once the key's dispatch is over.
  await context.addInitScript(() => {
    window.seen = [];
    document.addEventListener('keydown', (event) => setTimeout(() => window.seen.push(event.defaultPrevented)));
  });
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(`${page.url()}: ${error}`));
  await page.goto(`${site.origin}/shige`);
  await page.waitForSelector('.opencc-btn');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowLeft');
  await page.waitForTimeout(300);
  assert.deepEqual(await page.evaluate(() => window.seen), [true, true]);
  assert.equal(page.url(), `${site.origin}/shige`);
});

test('scroll offsets of the sidebar and the page are restored after a reload', async () => {
  const page = await open(menu.monday);
  await page.evaluate(() => {
    document.querySelector('.book-summary').scrollTop = 240;
    document.querySelector('.book-body').scrollTop = 180;
  });
  const pageKey = `scrollPos-${menu.monday}`;
  await page.waitForFunction((key) => localStorage.getItem(key) === '180' &&
    localStorage.getItem('sidebarScrollPos') === '240', pageKey);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelector('.book-body').scrollTop === 180 &&
    document.querySelector('.book-summary').scrollTop === 240);

  // "0" is restored like any other offset; a path never written starts at the top.
  await page.evaluate((key) => {
    localStorage.setItem(key, '0');
    document.querySelector('.book-body').scrollTop = 0;
  }, pageKey);
  await page.reload({ waitUntil: 'load' });
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => document.querySelector('.book-body').scrollTop), 0);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), pageKey), '0');

  // A list page with and without the trailing slash keeps two offsets (a low window makes the
  // short list scroll).
  const list = await open(menu.group, { viewport: { width: 1280, height: 240 } });
  for (const [address, offset] of [[menu.group, 40], [`${menu.group}/`, 20]]) {
    await list.goto(site.origin + address, { waitUntil: 'load' });
    await list.waitForSelector('.opencc-btn');
    await list.waitForTimeout(200);
    assert.equal(await list.evaluate(() => document.querySelector('.book-body').scrollTop), 0, address);
    await list.evaluate((top) => { document.querySelector('.book-body').scrollTop = top; }, offset);
    await list.waitForFunction(([key, value]) => localStorage.getItem(key) === value,
      [`scrollPos-${address}`, String(offset)]);
  }
  assert.equal(await list.evaluate((key) => localStorage.getItem(key), `scrollPos-${menu.group}`), '40');
});

test('a closed branch unfolds in place; an unfolded one opens its list page', async () => {
  const page = await open(menu.monday);
  const entry = page.locator(`.summary > li > a[href="${menu.otherSeries}"]`);
  await entry.click();
  await page.waitForTimeout(600);  // the slide takes 400ms
  assert.equal(page.url(), site.origin + menu.monday);
  assert.equal(await entry.evaluate((a) => a.parentElement.classList.contains('open')), true);
  assert.equal(await entry.evaluate((a) => getComputedStyle(a.nextElementSibling).display), 'block');
  await entry.click();
  await page.waitForURL(site.origin + menu.otherSeries);
});

test('the header hides past 50px while scrolling down and shows again on the way up', async () => {
  const page = await open(menu.monday);
  const steps = [[40, false], [45, false], [300, true], [290, false], [600, true], [0, false]];
  for (const [offset, hidden] of steps) {
    await page.evaluate((top) => {
      document.querySelector('.book-body').scrollTop = top;
      return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    }, offset);
    assert.equal(await page.evaluate(() => document.querySelector('.book-header').classList.contains('header-hidden')),
      hidden, `at ${offset}px`);
  }
});

test('the follow link is hidden only for the maker\'s app', async () => {
  const agents = [['Mozilla/5.0 Chrome/140.0 TERVALON/3.1', 'none'], ['Mozilla/5.0 Chrome/140.0', 'inline']];
  for (const [userAgent, display] of agents) {
    const page = await open(menu.monday, { userAgent });
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('app')).display), display, userAgent);
    await page.context().close();
  }
});

test("the toolbar shows the sidebar toggle at the left and settings, read-aloud, script mode, today, print, bookmark, notes and this week's download at the right", async () => {
  const page = await open(menu.monday);
  const order = await page.evaluate(() => [...document.querySelectorAll('.book-header .js-toolbar-action')]
    .map((button) => ({ label: (button.querySelector('[aria-label]') || button).getAttribute('aria-label'),
      x: button.getBoundingClientRect().left }))
    .sort((a, b) => a.x - b.x).map((button) => button.label));
  assert.deepEqual(order, ['', 'Font Settings', '语音播报', '繁/简切换', '今日', '打印', '书签', '书签与笔记', '下载本周']);
  const width = await page.evaluate(() => document.querySelector('.book-header').getBoundingClientRect().width);
  const toggle = await page.locator('.book-header .fa-align-justify').boundingBox();
  const mode = await page.locator('.opencc-btn').boundingBox();
  assert.ok(toggle.x < 100 + (await page.evaluate(() => document.querySelector('.book-header').getBoundingClientRect().left)));
  assert.ok(mode.x > width / 2);
  // The sidebar toggle folds and unfolds the sidebar.
  await page.click('.book-header .fa-align-justify');
  assert.equal(await page.evaluate(() => document.querySelector('.book').classList.contains('with-summary')), false);
});
