// Printing and copying a lesson, in Chromium: the print style sheet leaves the text alone under a
// header line, black on white in every theme at the reader's text size, Ctrl+P and the "打印"
// button print; copying a passage adds where it comes from (in the script the page is shown in),
// a word stays plain.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSite, siteReady, traditionalConverter, until } from './harness.mjs';

const toTraditional = traditionalConverter();

let site;
let trail;  // the newest series' first day page as the sidebar names it: {href, series, lesson, day}
let hymn;   // a hymn page: {href, name}
before(async () => {
  site = await openSite();
  const page = await site.newPage();
  await page.goto(`${site.origin}/`);
  trail = await page.evaluate(() => {
    const name = (li) => li.querySelector(':scope > a').textContent.trim();
    const series = document.querySelector('.summary > li.menu-item-has-children');
    const lesson = series.querySelector(':scope > ul > li');
    const day = lesson.querySelector(':scope > ul > li');
    return { href: day.querySelector('a').getAttribute('href'), series: name(series), lesson: name(lesson), day: name(day) };
  });
  await page.goto(`${site.origin}/shige/dabenshige`);
  hymn = await page.$eval('.markdown-section li.catli a', (a) => ({ href: a.getAttribute('href'), name: a.textContent.trim() }));
  await page.context().close();
});
after(async () => { await site?.close(); });

async function open(address, { mode = 'cn', fontState } = {}) {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: site.origin });
  await context.addInitScript(([scriptMode, font]) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('gitbook-opencc-mode', scriptMode);
    if (font) localStorage.setItem(':fontState', font);
  }, [mode, fontState ? JSON.stringify(fontState) : null]);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(site.origin + address);
  await page.waitForSelector('.print-btn');
  await siteReady(page);
  if (mode === 'tw') await page.waitForFunction(() => typeof window.OpenCC === 'object' && !document.documentElement.classList.contains('opencc-pending'));
  return page;
}

// Selects `length` characters of the page's text (the first text long enough after the title),
// copies them with Ctrl+C and reads the clipboard back; resolves to {selected, copied}.
async function copy(page, length) {
  await page.evaluate(() => navigator.clipboard.writeText(''));
  const selected = await page.evaluate((count) => {
    const section = document.querySelector('.markdown-section');
    const node = document.createTreeWalker(section, NodeFilter.SHOW_TEXT, {
      acceptNode: (n) => (n.nodeValue.trim().length >= count && !n.parentNode.closest('h1, .sa-last-update-time')
        ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP),
    }).nextNode();
    const range = document.createRange();
    range.setStart(node, 0);
    range.setEnd(node, count);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return getSelection().toString();
  }, length);
  await page.keyboard.press('Control+C');
  let copied = '';
  await until(async () => { copied = await page.evaluate(() => navigator.clipboard.readText()); return copied !== ''; });
  return { selected, copied };
}

test('copying a passage of a day page adds the series, lesson and day; a word stays plain', async () => {
  const page = await open(trail.href);
  const passage = await copy(page, 20);
  assert.equal(passage.copied, `${passage.selected}\n——《${trail.series}》${trail.lesson} ${trail.day}`);
  assert.ok(!passage.copied.includes('📖'));
  const word = await copy(page, 4);
  assert.equal(word.copied, word.selected);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the citation follows the script the page is shown in', async () => {
  const page = await open(trail.href, { mode: 'tw' });
  const passage = await copy(page, 20);
  assert.equal(passage.copied,
    `${passage.selected}\n——《${toTraditional(trail.series)}》${toTraditional(trail.lesson)} ${toTraditional(trail.day)}`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a hymn page cites the hymn', async () => {
  const page = await open(hymn.href);
  const passage = await copy(page, 12);
  assert.equal(passage.copied, `${passage.selected}\n——${hymn.name}`);
  await page.context().close();
});

test('Ctrl+P and the toolbar button print the page', async () => {
  const page = await open(trail.href);
  await page.evaluate(() => { window.printed = 0; window.print = () => { window.printed += 1; }; });
  await page.keyboard.press('Control+P');
  await page.click('.print-btn');
  assert.equal(await page.evaluate(() => window.printed), 2);
  await page.context().close();
});

test('on paper only the text is left, black on white under its header, at the reader\'s size', async () => {
  const sizes = {};
  for (const [theme, size] of [[0, 2], [2, 2], [1, 4]]) {
    const page = await open(trail.href, { fontState: { size, family: 1, theme } });
    const screenSize = await page.$eval('.markdown-section p', (p) => getComputedStyle(p).fontSize);
    await page.emulateMedia({ media: 'print' });
    const paper = await page.evaluate(() => {
      const shown = (selector) => [...document.querySelectorAll(selector)].some((e) => getComputedStyle(e).display !== 'none');
      const paragraph = document.querySelector('.markdown-section p');
      const header = document.querySelector('.print-header');
      return {
        hidden: ['.book-summary', '.book-header', '.navigation', '#search-overlay', '.sa-last-update-time'].filter((s) => shown(s)),
        header: shown('.print-header') ? header.textContent : null,
        colour: getComputedStyle(paragraph).color,
        background: getComputedStyle(document.querySelector('.book-body')).backgroundColor,
        size: getComputedStyle(paragraph).fontSize,
        addresses: [...document.querySelectorAll('.page-inner a[href]')]
          .map((a) => getComputedStyle(a, '::after').content).filter((content) => content.includes('(')),
      };
    });
    assert.deepEqual(paper.hidden, [], `theme ${theme}: no controls on paper`);
    assert.deepEqual(paper.addresses, [], `theme ${theme}: no link addresses written after the links`);
    assert.equal(paper.header, `${trail.series} · ${trail.lesson} · ${trail.day}`);
    assert.equal(paper.colour, 'rgb(0, 0, 0)', `theme ${theme}`);
    assert.equal(paper.background, 'rgb(255, 255, 255)', `theme ${theme}`);
    assert.equal(paper.size, screenSize, `theme ${theme}: the text size kept`);
    sizes[size] = paper.size;
    // The header is for paper only.
    await page.emulateMedia({ media: 'screen' });
    assert.equal(await page.$eval('.print-header', (h) => getComputedStyle(h).display), 'none');
    await page.context().close();
  }
  assert.notEqual(sizes[2], sizes[4], 'a larger reading size prints larger');
});
