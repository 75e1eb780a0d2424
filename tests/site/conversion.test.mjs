// Script mode in Chromium: the toggle converts the menu, the page, the motto and the title with
// OpenCC loaded on demand, leaves the listed elements alone, persists, and fails cleanly.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CONVERTER_LIBRARY as LIBRARY, siteReady, siteWithDayPage, traditionalConverter, until } from './harness.mjs';

// The same library the site loads, to state the expected traditional text.
const toTraditional = traditionalConverter();
const PROBES = '<div id="probes"><code>书</code><pre>书</pre><textarea>书</textarea><button>书</button>' +
  '<i>书</i><span class="converted" title="书">书</span></div>';

const shared = siteWithDayPage();

// A page that records dialogs, console lines and fetches of the library.
async function newPage() {
  const page = await shared.site.newPage();
  page.dialogs = [];
  page.lines = [];
  page.libraryFetches = 0;
  page.on('dialog', (dialog) => { page.dialogs.push(dialog.message()); dialog.accept(); });
  page.on('console', (message) => page.lines.push(message.text()));
  page.on('request', (request) => { if (request.url().endsWith(LIBRARY)) page.libraryFetches++; });
  return page;
}

async function open(page, address) {
  await page.goto(shared.site.origin + address);
  await page.waitForSelector('.opencc-btn');
  await siteReady(page);
}

// The book's language and the first face of its text's font stack.
const script = (page) => page.evaluate(() => ({
  lang: document.querySelector('.book').getAttribute('lang'),
  face: getComputedStyle(document.querySelector('.markdown-section')).fontFamily.split(',')[0].replace(/"/g, ''),
}));

const texts = (page) => page.evaluate(() => ({
  menu: document.querySelector('.summary li.current-menu-item > a').textContent,
  heading: document.querySelector('.markdown-section h1').textContent,
  hiddenTitle: document.querySelector('.book-header h1').textContent,
  motto: document.querySelector('.f_bq a').textContent,
  title: document.title,
  button: document.querySelector('.opencc-btn').textContent,
}));

test('switching to traditional converts menu, page, motto and title, and nothing else', async () => {
  const page = await newPage();
  await open(page, shared.day);
  await page.evaluate((html) => document.querySelector('.markdown-section').insertAdjacentHTML('beforeend', html), PROBES);
  const before = await texts(page);
  assert.equal(before.button, ' 繁');
  const toolbar = await page.evaluate(() => document.querySelector('.book-header .pull-right').innerText);

  // Hold the library back so that the spinner can be seen.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route(`**${LIBRARY}`, async (route) => { await held; await route.continue(); });
  await page.click('.opencc-btn');
  await page.waitForSelector('.opencc-btn i.fa.fa-spinner.fa-spin');
  release();
  await page.waitForFunction(() => document.querySelector('.opencc-btn').textContent === '简');

  const after = await texts(page);
  for (const key of ['menu', 'heading', 'hiddenTitle', 'motto', 'title']) {
    assert.equal(after[key], toTraditional(before[key]), key);
    assert.notEqual(after[key], before[key], `${key} has characters to convert`);
  }
  const probes = await page.evaluate(() => [...document.getElementById('probes').children]
    .map((element) => [element.nodeName, element.textContent || element.value, element.title]));
  assert.deepEqual(probes, [['CODE', '书', ''], ['PRE', '书', ''], ['TEXTAREA', '书', ''], ['BUTTON', '书', ''],
    ['I', '书', ''], ['SPAN', '書', '书']]);
  const untouched = await page.evaluate(() => [document.getElementById('trigger-search').placeholder,
    document.getElementById('close-search-btn').title, document.getElementById('close-search-btn').textContent,
    document.querySelector('.book-header .pull-right').innerText]);
  // The toolbar stays as delivered but for the toggle and the label of the week's download,
  // which follows the script mode like every text the site adds.
  assert.deepEqual(untouched, ['搜索一下', '关闭', '×', toolbar.replace('繁', '简').replace('下载本周', '下載本週')]);
  assert.equal(await page.evaluate(() => localStorage.getItem('gitbook-opencc-mode')), 'tw');
  assert.deepEqual(await script(page), { lang: 'zh-TW', face: 'Noto Sans CJK TC' }, 'traditional text takes the traditional faces');

  // The library is in place now: the way back switches at once, without a second fetch.
  await page.click('.opencc-btn');
  assert.equal(await page.textContent('.opencc-btn'), '繁');
  assert.equal((await texts(page)).motto, before.motto);
  assert.equal(await page.evaluate(() => localStorage.getItem('gitbook-opencc-mode')), 'cn');
  assert.deepEqual(await script(page), { lang: 'zh-CN', face: 'Noto Sans CJK SC' });
  assert.equal(page.libraryFetches, 1);
});

test('in traditional mode every page load converts itself', async () => {
  const page = await newPage();
  await open(page, shared.day);
  const delivered = await texts(page);
  await page.evaluate(() => localStorage.setItem('gitbook-opencc-mode', 'tw'));
  await open(page, shared.day);
  assert.equal(await page.textContent('.opencc-btn'), ' 简');
  await page.waitForFunction((expected) => document.title === expected, toTraditional(delivered.title));
  const shown = await texts(page);
  assert.equal(shown.menu, toTraditional(delivered.menu));
  assert.equal(shown.motto, toTraditional(delivered.motto));
  await page.evaluate(() => window.gitbook.fontsettings.setFamily('serif'));
  assert.deepEqual(await script(page), { lang: 'zh-TW', face: 'Noto Serif CJK TC' });
  await page.evaluate(() => window.gitbook.fontsettings.setFamily('sans'));
  assert.deepEqual(page.dialogs, []);
});

test('the controls the site adds follow the script mode, however late the converter comes', async () => {
  const page = await newPage();
  await open(page, shared.day);
  // The week's download in the toolbar (its label and tooltip) and the reading settings' control
  // that clears the kept answers.
  const week = () => page.evaluate(() => {
    const link = document.querySelector('a.read-aloud-week');
    return [link.textContent.trim(), link.title, document.querySelector('.read-aloud-clear').textContent];
  });
  assert.deepEqual(await week(), ['下载本周', '下载本周', '清除已存语音']);
  await page.evaluate(() => localStorage.setItem('gitbook-opencc-mode', 'tw'));
  // The converter comes after the toolbar is made.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route(`**${LIBRARY}`, async (route) => { await held; await route.continue(); });
  await page.goto(shared.site.origin + shared.day, { waitUntil: 'commit' });
  await page.waitForSelector('a.read-aloud-week', { state: 'attached' });
  release();
  await page.waitForFunction(() => document.querySelector('.book').lang === 'zh-TW');
  await siteReady(page);  // the reading settings' clear control comes with read-aloud, after the first paint
  const traditional = ['下載本週', '下載本週', '清除已存語音'];
  assert.deepEqual(await week(), traditional);
  await page.click('.opencc-btn');
  assert.deepEqual(await week(), ['下载本周', '下载本周', '清除已存语音']);
  await page.click('.opencc-btn');
  assert.deepEqual(await week(), traditional);
  await page.context().close();
});

test('a library that cannot be fetched leaves the mode alone, and the next toggle tries again', async () => {
  const page = await newPage();
  await open(page, shared.day);
  const delivered = await texts(page);
  await page.route(`**${LIBRARY}`, (route) => route.abort());
  await page.click('.opencc-btn');
  await page.waitForFunction(() => document.querySelector('.opencc-btn').textContent === '繁');
  assert.deepEqual(page.dialogs, ['繁简转换组件加载失败，请检查网络。']);
  assert.ok(page.lines.includes(`无法加载: ${LIBRARY}`), page.lines.join('\n'));
  assert.equal(await page.evaluate(() => localStorage.getItem('gitbook-opencc-mode')), null);
  assert.equal((await texts(page)).motto, delivered.motto);

  await page.unroute(`**${LIBRARY}`);
  await page.click('.opencc-btn');
  await page.waitForFunction(() => document.querySelector('.opencc-btn').textContent === '简');
  assert.equal((await texts(page)).motto, toTraditional(delivered.motto));
});

test('in traditional mode without the library each load warns and stays simplified', async () => {
  const page = await newPage();
  await open(page, shared.day);
  const delivered = await texts(page);
  await page.evaluate(() => localStorage.setItem('gitbook-opencc-mode', 'tw'));
  await page.route(`**${LIBRARY}`, (route) => route.abort());
  for (let load = 1; load <= 2; load++) {
    await open(page, shared.day);
    await until(() => page.dialogs.length === load);
    assert.equal(page.dialogs[load - 1], '繁简转换组件加载失败，请检查网络。');
    assert.equal((await texts(page)).motto, delivered.motto);
    assert.equal(await page.textContent('.opencc-btn'), ' 简');
    assert.equal(await page.evaluate(() => localStorage.getItem('gitbook-opencc-mode')), 'tw');
  }
});
