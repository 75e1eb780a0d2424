// Bookmarks, highlights and notes in Chromium: made from a selection and kept across reloads,
// listed, edited and deleted in the panel, exported and imported back, found again in a new
// edition of the page, and in traditional script. The site is served from a copy of a few of the
// packed site's files, so that a test can rewrite a day page as a new edition would.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openSite, siteReady, traditionalConverter, until } from './harness.mjs';
import { packedSiteDir } from './site_pages.mjs';

const toTraditional = traditionalConverter();
const NOTES_KEY = 'quenlorNotes';
let site;
let folder;
let day;  // { address, file, original }

// The packed site's shared files and one day page.
function copySite() {
  const from = packedSiteDir();
  const to = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlor-notes-'));
  for (const part of ['index.html', 'static', 'pagefind']) fs.cpSync(path.join(from, part), path.join(to, part), { recursive: true });
  const series = fs.readdirSync(path.join(from, 'zelk')).filter((name) => /^\d{4}-/.test(name)).sort()[0];
  const group = fs.readdirSync(path.join(from, 'zelk', series)).filter((name) => name.startsWith(series)).sort()[0];
  const page = fs.readdirSync(path.join(from, 'zelk', series, group)).filter((name) => /^\d+\.html$/.test(name)).sort()[0];
  const relative = path.join('zelk', series, group, page);
  fs.mkdirSync(path.join(to, path.dirname(relative)), { recursive: true });
  fs.copyFileSync(path.join(from, relative), path.join(to, relative));
  return { to, day: { address: `/${relative}`, file: path.join(to, relative), original: fs.readFileSync(path.join(from, relative), 'utf8') } };
}

before(async () => {
  const copy = copySite();
  folder = copy.to;
  day = copy.day;
  site = await openSite(['--root', folder]);
});
after(async () => {
  await site?.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// A fresh context (empty storage unless `seed` gives the notes, or `mode` the script) on the day
// page, started: its toolbar has the panel's button.
async function openDay({ seed = null, mode = 'cn', context = null } = {}) {
  const ctx = context || await site.browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
  if (!context) {
    await ctx.addInitScript(({ key, seeded, script }) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      if (seeded) localStorage.setItem(key, seeded);
      localStorage.setItem('gitbook-opencc-mode', script);
    }, { key: NOTES_KEY, seeded: seed, script: mode });
  }
  const page = await ctx.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(site.origin + day.address);
  await page.waitForSelector('.notes-panel-btn');
  await siteReady(page);
  if (mode === 'tw') await until(() => page.evaluate(() => !document.documentElement.classList.contains('opencc-pending')));
  return page;
}

// Plain paragraphs of the page's section (text only, found once in the section), in order.
const plainParagraphs = (page) => page.evaluate(() => {
  const section = document.querySelector('.markdown-section');
  const all = section.textContent;
  return [...section.querySelectorAll('p')]
    .filter((p) => p.childNodes.length === 1 && p.firstChild.nodeType === 3 && p.textContent.length >= 60)
    .map((p) => p.textContent)
    .filter((text) => all.indexOf(text) === all.lastIndexOf(text) && !/[&<>]/.test(text));
});

// Selects `text` (inside one text node of the section) and lets the selection bar come.
async function select(page, text) {
  await page.evaluate((wanted) => {
    const walker = document.createTreeWalker(document.querySelector('.markdown-section'), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.nodeValue.indexOf(wanted);
      if (at === -1) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + wanted.length);
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
      node.parentNode.scrollIntoView({ block: 'center' });
      node.parentNode.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
      return;
    }
    throw new Error(`not in the page: ${wanted}`);
  }, text);
  await page.waitForSelector('#notes-bar');
}

async function highlight(page, text, colour) {
  await select(page, text);
  await page.click(`#notes-bar .notes-${colour}`);
  await page.waitForSelector('#notes-bar', { state: 'detached' });
}

async function note(page, text, words) {
  await select(page, text);
  await page.click('#notes-bar .notes-note');
  await page.fill('#notes-bar textarea', words);
  await page.click('#notes-bar .notes-save');
  await page.waitForSelector('#notes-bar', { state: 'detached' });
}

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) || '[]'), NOTES_KEY);

// Each highlight drawn on the page: its id, colour, text and note.
const drawn = (page) => page.evaluate(() => {
  const byId = new Map();
  for (const mark of document.querySelectorAll('.markdown-section mark.notes-mark')) {
    const id = mark.getAttribute('data-note');
    const entry = byId.get(id) || { id, colour: mark.className.replace(/.*notes-(\w+)$/, '$1'), text: '', note: mark.title };
    entry.text += mark.textContent;
    byId.set(id, entry);
  }
  return [...byId.values()];
});

const panelEntries = (page) => page.$$eval('#notes-panel .notes-entry', (items) => items.map((item) => ({
  meta: item.querySelector('.notes-meta').textContent,
  quote: item.querySelector('.notes-quote')?.textContent ?? null,
  note: item.querySelector('.notes-text')?.textContent ?? null,
  lost: Boolean(item.querySelector('.notes-lost')),
})));

// A page with two highlights and a note made through the bar, and the page bookmarked.
async function markedDay(paragraphs) {
  const page = await openDay();
  await highlight(page, paragraphs[0].slice(5, 25), 'green');
  await note(page, paragraphs[1].slice(0, 30), '这一句要背下来');
  await page.click('.notes-bookmark-btn');
  return page;
}

test('a highlight, a note and a bookmark are kept, listed, opened, edited and deleted', async () => {
  const first = await openDay();
  const paragraphs = await plainParagraphs(first);
  assert.ok(paragraphs.length >= 3, 'the day page has plain paragraphs to mark');
  await first.context().close();

  const page = await markedDay(paragraphs);
  await page.reload();
  await page.waitForSelector('.notes-panel-btn');
  await siteReady(page);
  const marks = await drawn(page);
  assert.deepEqual(marks.map(({ colour, text, note: words }) => ({ colour, text, note: words })), [
    { colour: 'green', text: paragraphs[0].slice(5, 25), note: '' },
    { colour: 'yellow', text: paragraphs[1].slice(0, 30), note: '这一句要背下来' },
  ]);
  assert.equal(await page.getAttribute('.notes-bookmark-btn', 'aria-pressed'), 'true');
  assert.equal(await page.getAttribute('.notes-bookmark-btn', 'title'), '书签');

  // The key b opens the panel: one page, newest first.
  await page.keyboard.press('b');
  await page.waitForSelector('#notes-panel.visible');
  const title = await page.textContent('.markdown-section h1');
  assert.equal(await page.textContent('#notes-panel h3'), title);
  const entries = await panelEntries(page);
  assert.deepEqual(entries.map((e) => [e.meta.split(' · ')[0], e.quote, e.note, e.lost]), [
    ['书签', null, null, false],
    ['笔记', paragraphs[1].slice(0, 30), '这一句要背下来', false],
    ['标注', paragraphs[0].slice(5, 25), null, false],
  ]);

  // An entry opens its place: the address names the highlight, which is in view.
  await page.evaluate(() => document.querySelector('.book-body').scrollTo(0, 0));
  await page.click('#notes-panel .notes-entry:nth-child(3) .notes-quote');
  assert.ok(!(await page.isVisible('#notes-panel')));
  assert.match(page.url(), /#note-/);
  await until(() => page.evaluate(() => {
    const mark = document.getElementById(location.hash.slice(1));
    const box = mark.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  }));

  // Edit the note's text and colour; delete the green highlight.
  await page.keyboard.press('b');
  await page.click('#notes-panel .notes-entry:nth-child(2) .notes-actions button:first-child');
  await page.fill('#notes-panel .notes-edit textarea', '改过的笔记');
  await page.click('#notes-panel .notes-edit .notes-pink');
  await page.click('#notes-panel .notes-edit button:has-text("保存")');
  await page.click('#notes-panel .notes-entry:nth-child(3) .notes-actions button:has-text("删除")');
  assert.deepEqual((await drawn(page)).map(({ colour, text, note: words }) => ({ colour, text, note: words })), [
    { colour: 'pink', text: paragraphs[1].slice(0, 30), note: '改过的笔记' },
  ]);
  await page.reload();
  await page.waitForSelector('.notes-panel-btn');
  await siteReady(page);
  const kept = await stored(page);
  assert.deepEqual(kept.map((e) => [e.kind, e.colour, e.note]), [['bookmark', undefined, undefined], ['highlight', 'pink', '改过的笔记']]);
  assert.equal((await drawn(page)).length, 1);

  // The bookmark button takes the bookmark away again.
  await page.click('.notes-bookmark-btn');
  assert.equal(await page.getAttribute('.notes-bookmark-btn', 'aria-pressed'), 'false');
  assert.deepEqual((await stored(page)).map((e) => e.kind), ['highlight']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('export, clear and import give the same set; importing again adds nothing', async () => {
  const probe = await openDay();
  const paragraphs = await plainParagraphs(probe);
  await probe.context().close();
  const page = await markedDay(paragraphs);
  const before = await stored(page);
  assert.equal(before.length, 3);

  await page.keyboard.press('b');
  const downloads = [];
  page.on('download', (download) => downloads.push(download));
  await page.click('#notes-panel .notes-export');
  await until(() => downloads.length === 2);
  const files = {};
  for (const download of downloads) files[download.suggestedFilename()] = fs.readFileSync(await download.path(), 'utf8');
  assert.deepEqual(Object.keys(files).sort(), ['书签与笔记.html', '书签与笔记.json']);
  const html = files['书签与笔记.html'];
  const title = await page.textContent('.markdown-section h1');
  for (const words of [title, paragraphs[0].slice(5, 25), paragraphs[1].slice(0, 30), '这一句要背下来', '书签']) {
    assert.ok(html.includes(words), `the readable file has ${words}`);
  }
  assert.match(html, /\d{4}-\d{2}-\d{2} \d{2}:\d{2}/);
  const exported = path.join(folder, 'exported.json');
  fs.writeFileSync(exported, files['书签与笔记.json']);

  await page.evaluate((key) => localStorage.removeItem(key), NOTES_KEY);
  await page.reload();
  await page.waitForSelector('.notes-panel-btn');
  await siteReady(page);
  assert.deepEqual(await drawn(page), []);
  await page.keyboard.press('b');
  assert.ok(await page.isVisible('#notes-panel .notes-empty'));
  await page.setInputFiles('#notes-panel input[type=file]', exported);
  await until(async () => (await page.textContent('#notes-panel .notes-status')).startsWith('已导入'));
  assert.equal(await page.textContent('#notes-panel .notes-status'), '已导入 3 条，更新 0 条，0 条已有。');
  const byId = (list) => [...list].sort((a, b) => a.id.localeCompare(b.id));
  assert.deepEqual(byId(await stored(page)), byId(before));
  assert.equal((await drawn(page)).length, 2, 'the imported highlights are drawn at once');
  assert.equal((await panelEntries(page)).length, 3);

  await page.setInputFiles('#notes-panel input[type=file]', exported);
  await until(async () => (await page.textContent('#notes-panel .notes-status')).includes('3 条已有'));
  assert.deepEqual(byId(await stored(page)), byId(before));

  // A file that is no export is refused with a reason, and the notes stay.
  const foreign = path.join(folder, 'foreign.json');
  fs.writeFileSync(foreign, '{"hello": 1}');
  await page.setInputFiles('#notes-panel input[type=file]', foreign);
  await until(async () => (await page.textContent('#notes-panel .notes-status')).startsWith('无法导入'));
  assert.equal(await page.textContent('#notes-panel .notes-status'), '无法导入：这不是书签与笔记的导出文件。');
  assert.equal((await stored(page)).length, 3);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a new edition: a moved paragraph is found again, an edited sentence by its context, a rewritten one is listed as 未定位', async () => {
  const page = await openDay();
  const paragraphs = await plainParagraphs(page);
  const moved = paragraphs[1].slice(10, 40);
  const edited = paragraphs[2].slice(0, 40);
  const rewritten = paragraphs[0].slice(0, 30);
  await highlight(page, moved, 'yellow');
  await highlight(page, edited, 'green');
  await note(page, rewritten, '旧版的一句');
  const kept = await stored(page);

  // The new edition: a paragraph before the first, two characters changed inside the second,
  // the third sentence gone for a new one.
  const editedNow = edited.slice(0, 18) + '改动' + edited.slice(20);
  // Paragraphs are replaced where they are the text of a paragraph, not where the page's
  // description repeats them.
  const inParagraph = (html, text, replacement) => {
    assert.ok(html.includes(`>${text}</p>`));
    return html.replace(`>${text}</p>`, `>${replacement}</p>`);
  };
  let html = day.original;
  html = inParagraph(html, paragraphs[1], `新版在这里加了一整段话，内容与前后都不相同。</p>\n<p>${paragraphs[1]}`);
  html = inParagraph(html, paragraphs[2], paragraphs[2].replace(edited, editedNow));
  html = inParagraph(html, paragraphs[0], paragraphs[0].replace(rewritten, '这一句在新版里完全改写了，和原来的意思也不一样了'));
  fs.writeFileSync(day.file, html);
  try {
    await page.reload();
    await page.waitForSelector('.notes-panel-btn');
    await siteReady(page);
    const marks = await drawn(page);
    const textOf = (entry) => marks.find((mark) => mark.id === entry.id)?.text;
    const [movedEntry, editedEntry, rewrittenEntry] = [moved, edited, rewritten].map((quote) => kept.find((e) => e.quote === quote));
    assert.equal(textOf(movedEntry), moved);
    assert.ok(await page.evaluate(() => document.querySelector('.markdown-section').textContent.includes('新版在这里加了一整段话')));
    assert.equal(textOf(editedEntry), editedNow);
    assert.equal(textOf(rewrittenEntry), undefined);

    await page.keyboard.press('b');
    const entries = await panelEntries(page);
    assert.deepEqual(entries.map((e) => [e.quote, e.lost]), [[rewritten, true], [edited, false], [moved, false]]);
    assert.equal(await page.textContent('#notes-panel .notes-lost'), '未定位');
    assert.equal((await stored(page)).length, 3, 'no entry is dropped');
  } finally {
    fs.writeFileSync(day.file, day.original);
  }
  await page.context().close();
});

test('finding a quote: exact, by its context, near, or not at all', async () => {
  const page = await openDay();
  const cases = await page.evaluate(async () => {
    const { find, anchorAt } = await window.quenlorSite.notesAnchor();
    const where = (place) => place && [place.how, place.start, place.end];
    const sentence = '主的话是光，照亮我们的路。';
    // The same sentence twice: the context tells which.
    const twice = '甲乙丙丁。' + sentence + '戊己庚辛。' + sentence + '壬癸子丑。';
    const once = '甲乙丙丁。戊己庚辛。' + sentence + '壬癸子丑。';
    // The second of the two edited in place: found there by its context, not at the first.
    const secondEdited = '甲乙丙丁。' + sentence + '戊己庚辛。主的话是光，照亮你们的路途。壬癸子丑。';
    return {
      twice: where(find(twice, anchorAt(twice, 23, 36))),
      secondEdited: where(find(secondEdited, anchorAt(twice, 23, 36))),
      // Its context edited too: the unchanged copy is all there is.
      copyOnly: where(find('甲乙丙丁。' + sentence + '全新的一段话。壬癸子丑。', anchorAt(twice, 23, 36))),
      // Two words changed between the same context.
      context: where(find('甲乙丙丁。戊己庚辛。主的话是光，照亮你们的路途。壬癸子丑。', anchorAt(once, 10, 23))),
      // One character gone, and the context all new.
      near: where(find('前面全都换了。主的话是光，照亮我们路。后面也都换了。', anchorAt(once, 10, 23))),
      lost: find('完全不同的一页，没有那句话。', anchorAt(once, 10, 23)),
    };
  });
  assert.deepEqual(cases.twice, ['exact', 23, 36]);
  assert.deepEqual(cases.secondEdited, ['context', 23, 37]);
  assert.deepEqual(cases.copyOnly, ['exact', 5, 18]);
  assert.deepEqual(cases.context, ['context', 10, 24]);
  assert.deepEqual(cases.near, ['near', 7, 19]);
  assert.equal(cases.lost, null);
  await page.context().close();
});

test('traditional script: highlights made and found on the converted page, kept in simplified text', async () => {
  const probe = await openDay();
  const paragraphs = await plainParagraphs(probe);
  await probe.context().close();
  const quote = paragraphs[3].slice(2, 32);

  const page = await openDay({ mode: 'tw' });
  assert.ok(await page.evaluate((text) => document.querySelector('.markdown-section').textContent.includes(text), toTraditional(quote)));
  await highlight(page, toTraditional(quote), 'pink');
  const [entry] = await stored(page);
  assert.equal(entry.quote, quote, 'kept in the text the site wrote');
  await page.reload();
  await page.waitForSelector('.notes-panel-btn');
  await siteReady(page);
  await until(() => page.evaluate(() => !document.documentElement.classList.contains('opencc-pending')));
  assert.deepEqual((await drawn(page)).map((mark) => mark.text), [toTraditional(quote)]);

  await page.keyboard.press('b');
  assert.equal(await page.textContent('#notes-panel h2'), toTraditional('书签与笔记'));
  assert.deepEqual((await panelEntries(page)).map((e) => e.quote), [toTraditional(quote)]);
  // The readable export is in the script shown, and says so (a browser then takes its faces).
  const readable = page.waitForEvent('download', (download) => download.suggestedFilename().endsWith('.html'));
  await page.click('#notes-panel .notes-export');
  const html = fs.readFileSync(await (await readable).path(), 'utf8');
  assert.match(html, /<html lang="zh-TW">/);
  assert.ok(html.includes(toTraditional(quote)), 'the quote in traditional characters');
  await page.keyboard.press('Escape');

  // Back to simplified: the same mark, in simplified text.
  await page.click('.opencc-btn');
  await until(async () => (await page.textContent('.opencc-btn')).trim() === '繁');
  assert.deepEqual((await drawn(page)).map((mark) => mark.text), [quote]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
