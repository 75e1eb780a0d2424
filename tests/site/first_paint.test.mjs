// The page's first painted frame already has its sidebar, or not, as the runtime will lay it
// out: a probe injected before the page's own scripts records the layout in every animation
// frame, and from the frame that the first paint belongs to (the last one begun before it) on,
// every frame must show the sidebar and the text where they end up. A part the parser has not
// reached yet (a busy machine makes it yield mid-document, and the browser may paint what it has)
// is not a move: it is only required to be in place from the frame it first shows in, and to stay.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { siteWithDayPage } from './harness.mjs';

const shared = siteWithDayPage();

function probe() {
  window.frames_ = [];
  const record = (time) => {
    const summary = document.querySelector('.book-summary');
    const body = document.querySelector('.book-body');
    window.frames_.push({
      time,
      summary: summary ? summary.getBoundingClientRect().left : null,
      body: body ? body.getBoundingClientRect().left : null,
    });
    if (window.frames_.length < 600) requestAnimationFrame(record);
  };
  requestAnimationFrame(record);
}

async function framesAfterLoad(address, viewport, sidebar) {
  const context = await shared.site.browser.newContext({ viewport });
  // The runtime's record of the reader's sidebar choice, a JSON boolean under its store's prefix.
  if (sidebar !== undefined) await context.addInitScript((value) => localStorage.setItem(':sidebar', value), sidebar);
  await context.addInitScript(probe);
  const page = await context.newPage();
  await page.goto(shared.site.origin + address);
  await page.waitForSelector('.opencc-btn');
  await page.waitForTimeout(100);  // a few frames after the start, for the check that nothing moves
  const result = await page.evaluate(() => ({
    firstPaint: performance.getEntriesByName('first-paint')[0]?.startTime,
    frames: window.frames_,
  }));
  await context.close();
  return result;
}

test('the first painted frame already shows the sidebar, and nothing moves after it', async () => {
  const cases = [
    { name: 'home, wide', address: '/', viewport: { width: 1280, height: 800 }, summary: 0, body: 300 },
    { name: 'day page, wide', address: shared.day, viewport: { width: 1280, height: 800 }, summary: 0, body: 300 },
    { name: 'day page, narrow', address: shared.day, viewport: { width: 500, height: 800 }, summary: -500, body: 0 },
    { name: 'day page, closed by the reader', address: shared.day, viewport: { width: 1280, height: 800 },
      sidebar: 'false', summary: -300, body: 0 },
    { name: 'day page, opened by the reader', address: shared.day, viewport: { width: 1280, height: 800 },
      sidebar: 'true', summary: 0, body: 300 },
  ];
  for (const { name, address, viewport, sidebar, summary, body } of cases) {
    const { firstPaint, frames } = await framesAfterLoad(address, viewport, sidebar);
    assert.ok(firstPaint > 0, `${name}: the first paint is reported`);
    const painted = frames.filter((frame) => frame.time <= firstPaint).pop();
    assert.ok(painted, `${name}: a frame before the first paint`);
    const from = frames.indexOf(painted);
    const shown = { summary: false, body: false };
    for (const frame of frames.slice(from)) {
      for (const [part, place] of [['summary', summary], ['body', body]]) {
        if (frame[part] === null && !shown[part]) continue;
        shown[part] = true;
        assert.equal(frame[part], place, `${name}: ${part} in the frame at ${frame.time} (first paint ${firstPaint})`);
      }
    }
    assert.deepEqual(shown, { summary: true, body: true }, `${name}: both parts shown by the end`);
  }
});
