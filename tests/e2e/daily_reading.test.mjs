// Reading as a daily habit in the reader's window: "继续阅读" and the sidebar's read marks after a
// restart (the web view's storage on disk), today's line for this machine's date, a copied
// passage with its citation on the X clipboard, and Ctrl+P printed by the web engine into a PDF
// (the end-to-end build prints into QUENLOR_TEST_PRINT_PDF instead of showing its dialog).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import { openReader, openSitePage, restartReader, waitFor } from './harness.mjs';

// Simplified forms in the CJK radicals supplement and the characters they stand for.
const RADICALS = { '⺈': '刀', '⻓': '长', '⻅': '见', '⻆': '角', '⻋': '车', '⻔': '门', '⻘': '青', '⻚': '页', '⻛': '风',
  '⻜': '飞', '⻝': '食', '⻢': '马', '⻥': '鱼', '⻦': '鸟', '⻬': '齐', '⻮': '齿', '⻯': '龙', '⻳': '龟' };

let session;
let driver;
let pdfFile;

before(async () => {
  session = await openReader({
    prepare(home) {
      pdfFile = path.join(home.home, 'printed.pdf');
      return { QUENLOR_TEST_PRINT_PDF: pdfFile };
    },
  });
  driver = session.driver;
});

after(async () => {
  await session?.close();
});

const openPage = (address) => openSitePage(driver, address);

const calendar = () => driver.executeAsyncScript(
  'fetch("/calendar.json").then((r) => r.json()).then((c) => arguments[0](c.days));');

// This machine's local date, as the page reads its clock.
const localDate = () => driver.executeScript(
  'const d = new Date(); return [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, "0")).join("-");');

// The first two dated day pages, in date order.
async function firstDays() {
  const days = await calendar();
  return Object.keys(days).sort().slice(0, 2).map((date) => days[date]);
}

test('continue reading and the read marks come back after a restart; today\'s line follows the clock', async () => {
  const [first, second] = await firstDays();
  await openPage('/');
  assert.equal(await driver.executeScript('return !!document.querySelector(".reading-continue");'), false, 'nothing read yet');
  await openPage(first.href);
  await openPage(second.href);
  const title = await driver.executeScript(
    'return document.querySelector(".markdown-section > h1").firstChild.textContent.trim();');

  await restartReader(session);
  driver = session.driver;
  await openPage('/');
  const line = await waitFor(() => driver.executeScript(
    'const p = document.querySelector(".reading-continue"); return p && { text: p.textContent, href: p.querySelector("a").getAttribute("href") };'),
  'the continue line');
  assert.deepEqual(line, { text: `继续阅读：${title}`, href: second.href });
  const marked = await driver.executeScript(
    'return [...document.querySelectorAll(".summary a.read-mark")].map((a) => a.getAttribute("href"));');
  assert.deepEqual(marked.sort(), [first.href, second.href].sort());

  // The line for today, or none when this date lies outside every dated week.
  const today = (await calendar())[await localDate()];
  const todayLine = await driver.executeScript(
    'return [...document.querySelectorAll(".reading-today")].map((p) => p.querySelector("a").getAttribute("href"));');
  assert.deepEqual(todayLine, today ? [today.href] : []);
});

test('a passage copied from a day page reaches the clipboard with its citation', async () => {
  const [day] = await firstDays();
  await openPage(day.href);
  const selected = await driver.executeScript(`
    const p = [...document.querySelectorAll('.markdown-section p')]
      .find((e) => e.firstChild && e.firstChild.nodeType === 3 && e.firstChild.nodeValue.trim().length >= 30);
    const range = document.createRange();
    range.setStart(p.firstChild, 0);
    range.setEnd(p.firstChild, 20);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    return getSelection().toString();`);
  await driver.actions().keyDown(Key.CONTROL).sendKeys('c').keyUp(Key.CONTROL).perform();
  let copied = '';
  await waitFor(() => {
    copied = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { encoding: 'utf8', timeout: 5000 });
    return copied.includes('——');
  }, `the citation on the clipboard (it holds "${copied}")`);
  assert.equal(copied, `${selected}\n——《${day.series}》${day.lesson} ${day.day}`);
});

test('Ctrl+P prints the page text under its header, without the reader\'s controls', async () => {
  const [day] = await firstDays();
  await openPage(day.href);
  const paragraph = await driver.executeScript(`return [...document.querySelectorAll('.markdown-section p')]
    .filter((p) => !p.closest('.sa-last-update-time') && !p.querySelector('.sa-last-update-time'))
    .map((p) => p.textContent.trim()).find((t) => t.length >= 30);`);
  // A real key press through the X server: WebDriver's keys reach the page but not the window's
  // key handler, which starts the print in this build (WebKit ignores window.print() under WebDriver).
  execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--class', 'quenlor', 'windowfocus', '--sync',
    'key', '--clearmodifiers', 'ctrl+p'], { timeout: 20000 });
  // The file is complete once its trailer is written.
  await waitFor(() => fs.existsSync(pdfFile) && fs.readFileSync(pdfFile, 'latin1').trimEnd().endsWith('%%EOF'), 'the PDF', 30000);
  // pdftotext reads some CJK glyphs back as radicals: Kangxi radicals, which NFKC folds, and
  // simplified forms from the radicals supplement, which it does not.
  const printed = execFileSync('pdftotext', ['-enc', 'UTF-8', pdfFile, '-'], { encoding: 'utf8' })
    .normalize('NFKC').replace(/[\u2E80-\u2EFF]/gu, (radical) => RADICALS[radical] || radical);
  const squeezed = (text) => text.normalize('NFKC').replace(/\s+/g, '');
  assert.ok(squeezed(printed).includes(squeezed(`${day.series} · ${day.lesson} · ${day.day}`)), `the header line in:\n${printed}`);
  assert.ok(squeezed(printed).includes(squeezed(paragraph).slice(0, 20)), `the text "${paragraph.slice(0, 20)}" in:\n${printed}`);
  for (const control of ['打印', '语音播报', '下载本周']) assert.ok(!printed.includes(control), `no "${control}" on paper`);
});
