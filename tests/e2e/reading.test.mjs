// Reading in the real reader window: the page offset outlives a restart of the program, Enter
// on the search trigger opens the search, keys typed in the open search stay there, and a
// search result marks the words it found, in traditional characters on a traditional page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { firstDayAddress, openReader, openSitePage, pageReady, restartReader, sleep, waitFor } from './harness.mjs';

const WORD = '圣别';  // in the text of many day pages
const WORD_TRADITIONAL = '聖別';
const FIELD = '#search .pagefind-ui__search-input';

let session;
let driver;
let day;

before(async () => {
  session = await openReader();
  driver = session.driver;
  day = await firstDayAddress(driver);
});

after(async () => { await session?.close(); });

const openPage = (address) => openSitePage(driver, address);

const bodyTop = () => driver.executeScript('return document.querySelector(".book-body").scrollTop;');
const overlayShown = () => driver.executeScript(
  'return document.getElementById("search-overlay").classList.contains("visible");');

test('the page offset comes back after the program is closed and started again', async () => {
  await openPage(day);
  await driver.executeScript('document.querySelector(".book-body").scrollTop = 700;');
  await waitFor(() => driver.executeScript(
    'return localStorage.getItem("scrollPos-" + location.pathname) === "700";'), 'the offset to be stored');
  driver = await restartReader(session);
  await openPage(day);
  await waitFor(async () => (await bodyTop()) === 700, 'the offset restored after the restart');
});

test('Enter on the search trigger opens the search and stays on the page', async () => {
  await openPage('/');
  await driver.executeScript('document.getElementById("trigger-search").focus();');
  await driver.switchTo().activeElement().sendKeys('\uE007');  // Enter
  await waitFor(overlayShown, 'the search overlay');
  await sleep(300);
  assert.equal(new URL(await driver.getCurrentUrl()).pathname, '/');
  assert.equal((await driver.getAllWindowHandles()).length, 1);
});

test('arrow keys typed into the open search do not turn the page', async () => {
  await openPage(day);
  await driver.findElement({ css: 'body' }).sendKeys('/');
  await waitFor(overlayShown, 'the search overlay');
  const field = await driver.findElement({ css: FIELD });
  await field.sendKeys(WORD);
  await waitFor(() => driver.findElement({ css: '.pagefind-ui__result-link' }), 'a result', 20000);
  await driver.executeScript('document.querySelector(".pagefind-ui__result-link").focus();');
  await driver.switchTo().activeElement().sendKeys('\uE014', '\uE012');  // right, left
  await sleep(500);
  assert.equal(new URL(await driver.getCurrentUrl()).pathname, day);
});

test('a traditional query marks its words on a page shown in traditional characters', async () => {
  await openPage('/');
  await driver.executeScript('localStorage.setItem("gitbook-opencc-mode", "tw");');
  await openPage('/');
  await waitFor(() => driver.executeScript('return typeof window.OpenCC === "object";'), 'the converter', 20000);
  await driver.findElement({ css: 'body' }).sendKeys('/');
  await waitFor(overlayShown, 'the search overlay');
  await driver.findElement({ css: FIELD }).sendKeys(WORD_TRADITIONAL);
  const link = await waitFor(async () => {
    const links = await driver.findElements({ css: '.pagefind-ui__result-title .pagefind-ui__result-link' });
    return links[0];
  }, 'a result', 20000);
  await link.click();
  await waitFor(async () => (await driver.getCurrentUrl()).includes('pagefind-highlight'), 'the result page');
  await pageReady(driver);
  // The kit cuts the query into words as its index does: a word may be marked in pieces side
  // by side.
  const marked = await waitFor(() => driver.executeScript(`
    const marks = [...document.querySelectorAll('.page-inner mark.pagefind-highlight')];
    if (!marks.length) return null;
    const runs = [];
    for (const mark of marks) {
      let previous = mark.previousSibling;
    while (previous && previous.nodeType === 3 && previous.nodeValue === '') previous = previous.previousSibling;
      if (previous && previous.nodeType === 1 && previous.matches('mark.pagefind-highlight')) runs[runs.length - 1] += mark.textContent;
      else runs.push(mark.textContent);
    }
    return runs;`), 'the marks', 20000);
  assert.ok(marked.includes(WORD_TRADITIONAL), marked.join());
  await driver.executeScript('localStorage.setItem("gitbook-opencc-mode", "cn");');
});

// A page left while one of its storage transactions is between its last answer and its commit
// must not hold the site's database for the next page: the reader's kept read-aloud answers,
// its week download and the settings' count all wait on it. Kept for back and forward, the page
// left behind was frozen with that transaction open, and every later transaction of the origin
// waited behind it for good.
test('a page left mid-transaction does not hold the site database for the next page', async () => {
  const other = await driver.executeScript(
    'return document.querySelectorAll(".summary li.menu-item-object-post > a")[1].getAttribute("href");');
  await openPage(day);
  await driver.executeScript(`
    const opening = indexedDB.open('quenlorLeaveProbe', 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore('items');
    opening.onsuccess = () => {
      // A transaction kept busy (each answer asks again) until the page is gone.
      const items = opening.result.transaction('items').objectStore('items');
      const ask = () => { items.count().onsuccess = ask; };
      ask();
      location.assign(arguments[0]);
    };`, other);
  await waitFor(async () => (await driver.executeScript('return location.pathname;')) === other, 'the next page');
  await pageReady(driver);
  const outcome = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    setTimeout(() => done('no answer within 5 s'), 5000);
    const opening = indexedDB.open('quenlorLeaveProbe', 1);
    opening.onerror = () => done('open failed');
    opening.onsuccess = () => {
      const writing = opening.result.transaction('items', 'readwrite');
      writing.objectStore('items').put(1, 'key');
      writing.oncomplete = () => done('written');
      writing.onabort = () => done('aborted');
    };`);
  assert.equal(outcome, 'written');
});
