// What the reader can find out from the page itself: the key help ("?") with every key and
// control and, in the reader's window, the program's version; the toolbar's tooltips; the
// reading settings in effect marked in their dropdown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { siteWithDayPage } from './harness.mjs';

const shared = siteWithDayPage();
const VERSION = '31.37.0';

// A day page, in a plain browser or with a stand-in for the reader's bridge that answers the
// application module's version (and records what it was asked).
async function open({ bridge = false, fontState } = {}) {
  const context = await shared.site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  if (bridge) {
    await context.addInitScript((version) => {
      window.bridgeCalls = [];
      window.__QUENLOR__ = {
        invoke(operation, args) {
          window.bridgeCalls.push([operation, args]);
          return operation === 'app:version' ? Promise.resolve(version) : Promise.reject(new Error('not here'));
        },
      };
    }, VERSION);
  }
  if (fontState) {
    // Seeded once: later loads keep what the page stored.
    await context.addInitScript((value) => {
      if (!sessionStorage.getItem('seeded')) localStorage.setItem(':fontState', value);
      sessionStorage.setItem('seeded', '1');
    }, JSON.stringify(fontState));
  }
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(shared.site.origin + shared.day);
  await page.waitForSelector('.opencc-btn');
  return page;
}

test('the key help lists every key and control, and the version only where the bridge gives it', async () => {
  for (const bridge of [true, false]) {
    const page = await open({ bridge });
    await page.keyboard.press('?');
    await page.waitForSelector('#keys-overlay.visible');
    if (bridge) await page.waitForSelector('#keys-overlay .keys-version');
    const listed = await page.$$eval('#keys-overlay dt', (terms) => terms.map((term) => term.textContent.trim()));
    // Keys and controls in the order the features declare them (the controls as the toolbar
    // makes them: the runtime's own, then read-aloud's and the script mode's, then the site's).
    assert.deepEqual(listed, ['←  →', '/  s', 'Esc', 'f', 'Ctrl+P', 'b', '?', '目录', '阅读设置', '语音播报', '繁/简',
      '今日', '打印', '书签', '书签与笔记', '下载本周']);
    const version = await page.$$eval('#keys-overlay .keys-version', (lines) => lines.map((line) => line.textContent));
    assert.deepEqual(version, bridge ? [`版本 ${VERSION}`] : []);
    if (bridge) assert.deepEqual(await page.evaluate(() => window.bridgeCalls), [['app:version', {}]]);
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('each toolbar button has its name as a tooltip', async () => {
  const page = await open();
  const titles = await page.$$eval('.book-header a.btn', (buttons) =>
    buttons.map((button) => [button.getAttribute('aria-label'), button.getAttribute('title')]));
  assert.deepEqual(titles.sort(), [['', '目录'], ['Font Settings', '阅读设置'], ['繁/简切换', '繁/简切换'],
    ['语音播报', '语音播报'], ['下载本周', '下载本周'], ['今日', '今日'], ['打印', '打印'], ['书签', '书签'],
    ['书签与笔记', '书签与笔记']].sort());
  await page.context().close();
});

test('the reading-settings dropdown marks the size, family and theme in effect', async () => {
  const page = await open({ fontState: { size: 3, family: 0, theme: 2 } });
  const marked = () => page.evaluate(() => {
    const menu = document.querySelector('.font-settings .dropdown-menu');
    return {
      size: menu.querySelector('.font-size-now').textContent,
      current: [...menu.querySelectorAll('.button.is-current')].map((button) => button.textContent),
      pressed: [...menu.querySelectorAll('.button[aria-pressed="true"]')].map((button) => button.textContent),
      weight: getComputedStyle(menu.querySelector('.button.is-current')).fontWeight,
    };
  });
  await page.click('.font-settings .toggle-dropdown');
  const steps = [
    [null, { size: '字号 4 / 5', current: ['宋', '夜'] }],
    ['黄', { size: '字号 4 / 5', current: ['宋', '黄'] }],
    ['黑', { size: '字号 4 / 5', current: ['黑', '黄'] }],
    ['大字', { size: '字号 5 / 5', current: ['黑', '黄'] }],
    ['小字', { size: '字号 4 / 5', current: ['黑', '黄'] }],
  ];
  for (const [button, expected] of steps) {
    if (button) await page.click(`.font-settings .dropdown-menu button:text-is("${button}")`);
    const shown = await marked();
    assert.deepEqual({ size: shown.size, current: shown.current }, expected, `after ${button}`);
    assert.deepEqual(shown.pressed, expected.current);
    assert.equal(shown.weight, '700');
  }
  // The marks hold on the next page too.
  await page.reload();
  await page.waitForSelector('.opencc-btn');
  assert.deepEqual((await marked()).current, ['黑', '黄']);
  await page.context().close();
});
