// Reading as a daily habit, in Chromium with the clock set: the home page's "今日"/"明日" line and
// the toolbar's "今日" button from the site's calendar (on a weekday, a Saturday, a Sunday, a day
// outside every dated week, and with content that has no dates), the "继续阅读" line after
// reading two pages, and the sidebar's read marks after a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSite, siteReady, traditionalConverter, until } from './harness.mjs';
import { packedSiteDir } from './site_pages.mjs';

const toTraditional = traditionalConverter();
// The reader's local day decides: Shanghai is 8 hours ahead, so 21:00 UTC is already the next day.
const TIME_ZONE = 'Asia/Shanghai';

let site;
let days;       // the calendar the generator wrote: date → {href, series, lesson, day}
let monday;     // a dated Monday whose Sunday before is not dated
before(async () => {
  site = await openSite();
  days = JSON.parse(fs.readFileSync(path.join(packedSiteDir(), 'calendar.json'), 'utf8')).days;
  monday = Object.keys(days).sort().find((date) => !days[shift(date, -6)] && !days[shift(date, -1)]);
  assert.ok(monday, 'the sample content has a dated week');
});
after(async () => { await site?.close(); });

function shift(date, by) {
  const day = new Date(`${date}T00:00:00Z`);
  day.setUTCDate(day.getUTCDate() + by);
  return day.toISOString().slice(0, 10);
}

// A page in a fresh context whose clock reads `localDate` at 05:00 in Shanghai (21:00 UTC of the
// day before, so that only a local reading of the clock finds the right day),
// with the given storage and an optional empty calendar.
async function open(address, { localDate, storage = {}, noDates = false } = {}) {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 }, timezoneId: TIME_ZONE });
  if (localDate) await context.clock.setFixedTime(new Date(`${shift(localDate, -1)}T21:00:00Z`));
  await context.addInitScript((values) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
  }, storage);
  if (noDates) {
    await context.route('**/calendar.json', (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', body: '{"days": {}}' }));
  }
  const page = await context.newPage();
  page.errors = [];
  page.dialogs = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  page.on('dialog', (dialog) => { page.dialogs.push(dialog.message()); dialog.accept(); });
  await page.goto(site.origin + address);
  await page.waitForSelector('.opencc-btn');
  await siteReady(page);
  return page;
}

// The toolbar's "今日" button once the calendar has decided whether it stays.
async function todayButton(page) {
  await page.waitForFunction(() => {
    const button = document.querySelector('.today-btn');
    return !button || getComputedStyle(button).display !== 'none';
  });
  return page.$$eval('.book-header a.today-btn', (buttons) => buttons.map((b) => ({
    label: b.getAttribute('aria-label'), text: b.textContent.trim(),
  })));
}

async function todayLine(page) {
  return page.$$eval('.reading-today', (lines) => lines.map((line) => ({
    text: line.textContent, href: line.querySelector('a').getAttribute('href'),
  })));
}

test('the home page and the toolbar offer the day page of the reader\'s local date', async () => {
  const saturday = shift(monday, 5);
  const sunday = shift(monday, -1);
  const cases = [
    { what: 'Monday', date: monday, label: '今日：', entry: days[monday] },
    { what: 'Saturday', date: saturday, label: '今日：', entry: days[saturday] },
    { what: 'Sunday before the week', date: sunday, label: '明日：', entry: days[monday] },
  ];
  for (const c of cases) {
    assert.ok(c.entry, `${c.what}: ${c.date} has a page`);
    const page = await open('/', { localDate: c.date });
    await until(async () => (await todayLine(page)).length === 1);
    assert.deepEqual(await todayLine(page), [{ text: `${c.label}${c.entry.lesson} ${c.entry.day}`, href: c.entry.href }],
      c.what);
    assert.deepEqual(await todayButton(page), [{ label: '今日', text: '今日' }], c.what);
    // The button opens the same page from another page.
    await page.goto(site.origin + days[shift(monday, 2)].href);
    await page.waitForSelector('.today-btn');
    await todayButton(page);
    await Promise.all([page.waitForURL(`**${c.entry.href}`), page.click('.today-btn')]);
    assert.deepEqual(page.errors, [], c.what);
    await page.context().close();
  }
});

test('outside every dated week the home page offers nothing and the button says so', async () => {
  const dates = Object.keys(days).sort();
  const outside = shift(dates[dates.length - 1], 30);
  const page = await open('/', { localDate: outside });
  assert.deepEqual(await todayButton(page), [{ label: '今日', text: '今日' }]);
  assert.deepEqual(await todayLine(page), []);
  await page.click('.today-btn');
  await until(() => page.dialogs.length === 1);
  assert.deepEqual(page.dialogs, ['今天不在任何一周的课程之内。']);
  assert.equal(new URL(page.url()).pathname, '/');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('content without dates has neither the line nor the button', async () => {
  const page = await open('/', { localDate: monday, noDates: true });
  assert.deepEqual(await todayButton(page), []);
  assert.deepEqual(await todayLine(page), []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('continue reading leads to the last page read, where the reader left it', async () => {
  const first = days[monday].href;
  const second = days[shift(monday, 1)].href;
  const page = await open('/', { localDate: monday });
  assert.equal(await page.$('.reading-continue'), null, 'nothing read yet');

  await page.goto(site.origin + first);
  await page.waitForSelector('.opencc-btn');
  await siteReady(page);
  await page.goto(site.origin + second);
  await page.waitForSelector('.opencc-btn');
  await siteReady(page);
  const title = await page.$eval('.markdown-section > h1', (h1) => h1.firstChild.textContent.trim());
  await page.$eval('.book-body', (body) => { body.scrollTop = 400; });
  await until(() => page.evaluate((key) => localStorage.getItem(key) === '400', `scrollPos-${second}`));

  await page.goto(`${site.origin}/`);
  await page.waitForSelector('.reading-continue');
  const line = await page.$eval('.reading-continue', (p) => ({ text: p.textContent, href: p.querySelector('a').getAttribute('href') }));
  assert.deepEqual(line, { text: `继续阅读：${title}`, href: second });
  // Above the directory, and above today's line.
  const order = await page.$eval('.reading-start', (box) => [...box.children].map((child) => child.className));
  assert.deepEqual(order, ['reading-continue', 'reading-today']);

  await Promise.all([page.waitForURL(`**${second}`), page.click('.reading-continue a')]);
  await until(() => page.$eval('.book-body', (body) => Math.round(body.scrollTop) === 400));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the new lines are shown in traditional characters in traditional mode', async () => {
  const day = days[monday];
  const page = await open('/', {
    localDate: monday,
    storage: { 'gitbook-opencc-mode': 'tw', readingLastPage: JSON.stringify({ path: day.href, name: day.day }) },
  });
  await page.waitForFunction(() => typeof window.OpenCC === 'object');
  await until(async () => (await todayLine(page)).length === 1);
  await until(() => page.$eval('.reading-continue', (p) => p.textContent).then((text) => text.startsWith('繼續閱讀')));
  assert.equal(await page.$eval('.reading-continue', (p) => p.textContent), toTraditional(`继续阅读：${day.day}`));
  assert.equal((await todayLine(page))[0].text, toTraditional(`今日：${day.lesson} ${day.day}`));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('read marks: the day pages opened carry a tick in the sidebar after a reload, in every theme', async () => {
  const read = [days[monday].href, days[shift(monday, 3)].href];
  const page = await open(read[0]);
  await page.goto(site.origin + read[1]);
  await page.waitForSelector('.opencc-btn');
  await siteReady(page);
  await page.reload();
  await page.waitForSelector('.opencc-btn');
  await siteReady(page);
  const marked = await page.$$eval('.summary a.read-mark', (links) => links.map((a) => a.getAttribute('href')));
  assert.deepEqual(marked.sort(), [...read].sort());
  const colours = [];
  for (const theme of [0, 1, 2]) {
    await page.evaluate((t) => {
      const book = document.querySelector('.book');
      book.classList.remove('color-theme-1', 'color-theme-2');
      if (t) book.classList.add(`color-theme-${t}`);
    }, theme);
    colours.push(await page.$eval('.summary a.read-mark', (a) => {
      const tick = getComputedStyle(a, '::after');
      return { content: tick.content, color: tick.color };
    }));
  }
  for (const colour of colours) assert.equal(colour.content, '"✓"');
  assert.equal(new Set(colours.map((c) => c.color)).size, 3, 'each theme has its own tick colour');
  // Storage kept only the two pages, once each.
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('readingReadPages'))).sort(), [...read].sort());
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('damaged or foreign stored values give no line, no marks and no error', async () => {
  const cases = [
    { readingLastPage: 'not json', readingReadPages: '{' },
    { readingLastPage: JSON.stringify({ path: '//example.com/x', name: '外' }), readingReadPages: '"a text"' },
    { readingLastPage: JSON.stringify({ path: 7, name: null }), readingReadPages: JSON.stringify([3, null, {}]) },
  ];
  for (const storage of cases) {
    const page = await open('/', { localDate: monday, storage });
    await until(async () => (await todayLine(page)).length === 1);
    assert.equal(await page.$('.reading-continue'), null, JSON.stringify(storage));
    assert.equal(await page.$('.summary a.read-mark'), null, JSON.stringify(storage));
    assert.deepEqual(page.errors, [], JSON.stringify(storage));
    await page.context().close();
  }
});
