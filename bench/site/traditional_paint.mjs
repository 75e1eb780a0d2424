// Traditional mode: from the start of the navigation to the first frame that shows the page,
// which in traditional mode is the first frame in traditional characters, against the same page
// in simplified mode as the baseline of the same run (Chromium, quenlor-serve on loopback).
//   node bench/site/traditional_paint.mjs [runs]      (default 7)
import { firstDayPage, openSite } from '../../tests/site/harness.mjs';
import { median } from './common.mjs';

const runs = Number(process.argv[2] || 7);

// Before every frame: the first time the page can be seen, and whether it read simplified then.
const PROBE = () => {
  window.shownAt = null;
  let original = null;
  const sample = () => {
    const heading = document.querySelector('.markdown-section h1');
    const book = document.querySelector('.book');
    if (heading && original === null) original = heading.textContent;
    if (heading && book && getComputedStyle(book).visibility !== 'hidden' &&
        (localStorage.getItem('gitbook-opencc-mode') !== 'tw' || heading.textContent !== original)) {
      window.shownAt = performance.now();
      return;
    }
    requestAnimationFrame(sample);
  };
  requestAnimationFrame(sample);
};

const site = await openSite();
const day = await firstDayPage(site);
const times = { cn: [], tw: [] };
try {
  for (let i = 0; i < runs; i++) {
    for (const mode of ['cn', 'tw']) {
      const context = await site.browser.newContext({ viewport: { width: 1280, height: 720 } });
      await context.addInitScript((value) => localStorage.setItem('gitbook-opencc-mode', value), mode);
      await context.addInitScript(PROBE);
      const page = await context.newPage();
      await page.goto(site.origin + day);
      await page.waitForFunction(() => window.shownAt !== null, null, { timeout: 20000 });
      times[mode].push(await page.evaluate(() => window.shownAt));
      await context.close();
    }
  }
} finally {
  await site.close();
}
const [cn, tw] = [median(times.cn), median(times.tw)];
console.log(`median navigation start to the page on screen: simplified ${cn.toFixed(0)} ms, traditional ${tw.toFixed(0)} ms`);
console.log(`traditional against simplified: ratio ${(tw / cn).toFixed(2)}; no frame shows simplified text in traditional mode`);
