// Bookmarks, highlights and notes in the real reader window: kept in the web view's storage
// across a restart, exported through the shell's save dialog (answered on the accessibility bus,
// as a screen reader would) to the file the reader chose, nothing written when the dialog is
// cancelled, and imported back from that file through the page's file field. Before an export
// replaces a file the reader's own question names both files; both are written or neither.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { firstDayAddress, nextDialog, openReader, pageReady, restartReader, siteOrigin, siteReady, waitFor } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
let session;
let driver;
let day;

before(async () => {
  session = await openReader();
  driver = session.driver;
  day = await firstDayAddress(driver);
});

after(async () => {
  await session?.close();
});

async function openDay() {
  await driver.get(siteOrigin + day);
  await pageReady(driver);
  await waitFor(() => driver.executeScript('return !!document.querySelector(".notes-panel-btn");'), 'the toolbar');
  await siteReady(driver);
}

// Answers the next file chooser: 'save' (with `name` typed into its name field) or 'cancel'.
async function answerChooser(action, name) {
  const args = [path.join(here, 'file_chooser.py'), action, '20000', ...(name ? [name] : [])];
  const child = spawn('/usr/bin/python3', args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  let errors = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const [status] = await once(child, 'exit');
  if (status !== 0) throw new Error(`no file chooser answered: ${errors.trim()}`);
  return JSON.parse(output);
}

const stored = () => driver.executeScript('return JSON.parse(localStorage.getItem("quenlorNotes") || "[]");');
const status = () => driver.executeScript('const s = document.querySelector("#notes-panel .notes-status"); return s ? s.textContent : "";');

// A highlight made through the selection bar on the first plain paragraph of the page.
async function highlightFirstParagraph() {
  const quote = await driver.executeScript(`
    const p = [...document.querySelectorAll('.markdown-section p')]
      .find((e) => e.childNodes.length === 1 && e.firstChild.nodeType === 3 && e.textContent.length >= 40);
    const range = document.createRange();
    range.setStart(p.firstChild, 2);
    range.setEnd(p.firstChild, 22);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    p.scrollIntoView({ block: 'center' });
    p.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    return range.toString();`);
  await waitFor(() => driver.executeScript('return !!document.querySelector("#notes-bar");'), 'the selection bar');
  await driver.findElement({ css: '#notes-bar .notes-green' }).click();
  return quote;
}

async function openPanel() {
  await driver.findElement({ css: '.notes-panel-btn' }).click();
  await waitFor(() => driver.executeScript('return !!document.querySelector("#notes-panel.visible");'), 'the panel');
}

test('a highlight and a bookmark outlast a restart of the reader', async () => {
  await openDay();
  const quote = await highlightFirstParagraph();
  await driver.findElement({ css: '.notes-bookmark-btn' }).click();
  await restartReader(session);
  driver = session.driver;
  await openDay();
  assert.deepEqual((await stored()).map((entry) => entry.kind).sort(), ['bookmark', 'highlight']);
  assert.equal(await driver.executeScript('return document.querySelector("mark.notes-green").textContent;'), quote);
  assert.equal(await driver.executeScript('return document.querySelector(".notes-bookmark-btn").getAttribute("aria-pressed");'), 'true');
});

test('export writes nothing when the save dialog is cancelled, and the chosen file and its page when saved', async () => {
  await openDay();
  const desktop = path.join(session.home.home, 'Desktop');
  await openPanel();
  await driver.findElement({ css: '#notes-panel .notes-export' }).click();
  const cancelled = await answerChooser('cancel');
  assert.equal(cancelled.title, '导出书签与笔记');
  assert.equal(cancelled.name, '书签与笔记.json');
  await waitFor(async () => (await status()) === '已取消导出。', 'the cancel told');
  assert.deepEqual(fs.readdirSync(desktop), []);

  await driver.findElement({ css: '#notes-panel .notes-export' }).click();
  await answerChooser('save', '我的笔记.json');
  const json = path.join(desktop, '我的笔记.json');
  const html = path.join(desktop, '我的笔记.html');
  await waitFor(async () => (await status()).startsWith('已导出到'), 'the export told');
  assert.equal(await status(), `已导出到 ${json} 和 ${html}`);
  const exported = JSON.parse(fs.readFileSync(json, 'utf8'));
  assert.deepEqual(exported.entries, await stored());
  const highlight = exported.entries.find((entry) => entry.kind === 'highlight');
  assert.ok(fs.readFileSync(html, 'utf8').includes(highlight.quote));
});

test('import reads the exported file back into an empty store', async () => {
  const json = path.join(session.home.home, 'Desktop', '我的笔记.json');
  const before = await stored();
  await driver.executeScript('localStorage.removeItem("quenlorNotes");');
  await openDay();
  await openPanel();
  await driver.findElement({ css: '#notes-panel input[type=file]' }).sendKeys(json);
  await waitFor(async () => (await status()).startsWith('已导入'), 'the import told');
  assert.equal(await status(), `已导入 ${before.length} 条，更新 0 条，0 条已有。`);
  const byId = (list) => [...list].sort((a, b) => a.id.localeCompare(b.id));
  assert.deepEqual(byId(await stored()), byId(before));
  assert.equal(await driver.executeScript('return document.querySelectorAll("mark.notes-green").length > 0;'), true);
});

test('export asks before it replaces, naming both files, and writes both or neither', async () => {
  const desktop = path.join(session.home.home, 'Desktop');
  const json = path.join(desktop, '我的笔记.json');
  const html = path.join(desktop, '我的笔记.html');
  const question = (jsonThere, htmlThere) => `导出会写入这两个文件，并替换其中已有的：\n\n${json}${jsonThere ? '（已存在）' : ''}\n` +
    `${html}${htmlThere ? '（已存在）' : ''}\n\n要替换吗？`;
  const exportAs = async (replace) => {
    await driver.findElement({ css: '#notes-panel .notes-export' }).click();
    await answerChooser('save', '我的笔记.json');
    return nextDialog(replace);
  };
  await openDay();
  await openPanel();

  // Both there, and the reader says no: both stay as they were.
  fs.writeFileSync(json, '旧的 JSON');
  fs.writeFileSync(html, '旧的页面');
  assert.deepEqual(await exportAs(false), { title: 'Quenlor', text: question(true, true), buttons: ['取消', '确定'] });
  await waitFor(async () => (await status()) === '已取消导出。', 'the refusal told');
  assert.equal(fs.readFileSync(json, 'utf8'), '旧的 JSON');
  assert.equal(fs.readFileSync(html, 'utf8'), '旧的页面');

  // A folder has the page's name: the page cannot be written, and the JSON keeps its old text.
  fs.rmSync(html);
  fs.mkdirSync(html);
  assert.equal((await exportAs(true)).text, question(true, true));
  await waitFor(async () => (await status()).startsWith('导出失败'), 'the failure told');
  assert.match(await status(), new RegExp(`^导出失败：无法写入文件：${html}（.+）。没有改动任何文件。$`));
  assert.equal(fs.readFileSync(json, 'utf8'), '旧的 JSON');
  fs.rmdirSync(html);

  // Only the page there, and the reader says yes: both written, nothing else left.
  fs.rmSync(json);
  fs.writeFileSync(html, '旧的页面');
  assert.equal((await exportAs(true)).text, question(false, true));
  await waitFor(async () => (await status()).startsWith('已导出到'), 'the export told');
  assert.deepEqual(JSON.parse(fs.readFileSync(json, 'utf8')).entries, await stored());
  assert.ok(fs.readFileSync(html, 'utf8').startsWith('<!DOCTYPE html>'));
  assert.deepEqual(fs.readdirSync(desktop).sort(), ['我的笔记.html', '我的笔记.json']);
});
