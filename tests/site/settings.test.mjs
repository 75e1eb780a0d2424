// The reading-settings dropdown in Chromium: defaults, size bounds, families, themes and
// persistence across pages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSite } from './harness.mjs';

let site;
let days;  // two day pages, read from the menu

before(async () => {
  site = await openSite();
  const page = await site.newPage();
  await page.goto(`${site.origin}/`);
  days = await page.evaluate(() => [...document.querySelectorAll('.summary li.menu-item-object-post > a')]
    .slice(0, 2).map((a) => a.getAttribute('href')));
  await page.context().close();
});
after(async () => { await site?.close(); });

async function open(page, path) {
  await page.goto(site.origin + path);
  await page.waitForSelector('.opencc-btn');
}

const state = (page) => page.evaluate(() => ({
  classes: document.querySelector('.book').className.split(/\s+/)
    .filter((name) => /^(font-|color-theme-)/.test(name)).sort(),
  stored: localStorage.getItem(':fontState'),
  fontSize: getComputedStyle(document.querySelector('.book-body .page-inner section')).fontSize,
  fontFamily: getComputedStyle(document.querySelector('.book-body .page-inner section')).fontFamily,
}));

async function choose(page, text) {
  if (!(await page.locator('.font-settings .dropdown-menu').evaluate((menu) => menu.classList.contains('open')))) {
    await page.click('.font-settings .toggle-dropdown');
  }
  await page.click(`.font-settings .dropdown-menu button:text-is("${text}")`);
}

test('without a stored record the page shows size 2, sans-serif and the white theme', async () => {
  const page = await site.newPage();
  await open(page, days[0]);
  const shown = await state(page);
  assert.deepEqual(shown.classes, ['font-family-1', 'font-size-2']);
  assert.equal(shown.stored, null);
  assert.equal(shown.fontSize, '16px');
  assert.match(shown.fontFamily, /Helvetica Neue/);
  const rows = await page.$$eval('.font-settings .dropdown-menu .buttons', (divs) =>
    divs.map((div) => [...div.querySelectorAll('button')].map((button) => button.textContent)));
  assert.deepEqual(rows, [['小字', '大字'], ['宋', '黑'], ['白', '黄', '夜'], ['清除已存语音']]);
  assert.equal(await page.getAttribute('.font-settings .toggle-dropdown', 'aria-label'), 'Font Settings');
});

test('text size moves in five steps and stops at both ends without writing', async () => {
  const page = await site.newPage();
  await open(page, days[0]);
  const sizes = { 0: '12px', 1: '14px', 2: '16px', 3: '22px', 4: '40px' };
  for (const [button, expected] of [['大字', 3], ['大字', 4], ['小字', 3], ['小字', 2], ['小字', 1], ['小字', 0]]) {
    await choose(page, button);
    const shown = await state(page);
    assert.ok(shown.classes.includes(`font-size-${expected}`), `${button} → ${expected}`);
    assert.equal(shown.fontSize, sizes[expected]);
    assert.equal(JSON.parse(shown.stored).size, expected);
  }
  // At a bound the button changes nothing and writes nothing: a marker in the record survives.
  for (const [button, size] of [['小字', 0], ['大字', 4]]) {
    await page.evaluate((record) => localStorage.setItem(':fontState', record),
      JSON.stringify({ size, family: 1, theme: 0, marker: true }));
    await page.reload();
    await page.waitForSelector('.opencc-btn');
    await choose(page, button);
    const shown = await state(page);
    assert.ok(shown.classes.includes(`font-size-${size}`));
    assert.equal(JSON.parse(shown.stored).marker, true, `${button} at ${size}`);
  }
});

test('families and themes switch classes, and white leaves no theme class', async () => {
  const page = await site.newPage();
  await open(page, days[0]);
  const steps = [
    // [button, classes after, stored family, stored theme]
    ['宋', ['font-family-0', 'font-size-2'], 0, 0],
    ['夜', ['color-theme-2', 'font-family-0', 'font-size-2'], 0, 2],
    ['黄', ['color-theme-1', 'font-family-0', 'font-size-2'], 0, 1],
    ['夜', ['color-theme-2', 'font-family-0', 'font-size-2'], 0, 2],
    ['白', ['font-family-0', 'font-size-2'], 0, 0],
    ['黑', ['font-family-1', 'font-size-2'], 1, 0],
  ];
  for (const [button, classes, family, theme] of steps) {
    await choose(page, button);
    const shown = await state(page);
    assert.deepEqual(shown.classes, classes, button);
    assert.deepEqual(JSON.parse(shown.stored), { size: 2, family, theme });
  }
  await choose(page, '宋');
  assert.match((await state(page)).fontFamily, /Georgia/);
  await choose(page, '夜');
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.book-body')).backgroundColor),
    'rgb(28, 31, 43)');
});

test('the settings apply to every later page', async () => {
  const page = await site.newPage();
  await open(page, days[0]);
  for (const button of ['大字', '宋', '黄']) await choose(page, button);
  await open(page, days[1]);
  const shown = await state(page);
  assert.deepEqual(shown.classes, ['color-theme-1', 'font-family-0', 'font-size-3']);
  assert.equal(shown.fontSize, '22px');
  assert.deepEqual(JSON.parse(shown.stored), { size: 3, family: 0, theme: 1 });
});

test('a damaged stored record falls back to the defaults instead of breaking the page', async () => {
  const page = await site.newPage();
  await open(page, days[0]);
  for (const record of ['"oops"', '{"size":9,"family":"x","theme":-1}']) {
    await page.evaluate((value) => localStorage.setItem(':fontState', value), record);
    await page.reload();
    await page.waitForSelector('.opencc-btn');
    assert.deepEqual((await state(page)).classes, ['font-family-1', 'font-size-2'], record);
  }
});
