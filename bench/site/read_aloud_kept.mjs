// Read-aloud: from the click on the speaker button to the speech playing, for an answer kept
// from an earlier reading against one fetched from a loopback speech stand-in, alternated, as a
// ratio (Chromium, quenlor-serve on loopback). The stand-in answers a silent MP3 as long as the
// page's text would take to read (4.5 characters a second, 128 kbit/s), so that the bytes kept
// for a day page are of a real answer's order; `delay` adds the service's synthesis time.
//   node bench/site/read_aloud_kept.mjs [rounds] [delay ms]      (defaults 7, 0)
import { firstDayPage, openSite } from '../../tests/site/harness.mjs';
import { siteWithSpeech, silentMp3, startSpeechServer } from '../../tests/site/speech-server.mjs';
import { median } from './common.mjs';

const rounds = Number(process.argv[2] || 7);
const delayMs = Number(process.argv[3] || 0);
const CHARACTERS_PER_SECOND = 4.5;

const speech = await startSpeechServer();
const copy = await siteWithSpeech([speech.endpoint, speech.endpoint], '246810');
const site = await openSite(['--root', copy.root]);
const day = await firstDayPage(site);

// The click's time and the first time a spoken answer (a blob address) plays.
const PROBE = () => {
  window.clickedAt = null;
  window.soundAt = null;
  document.addEventListener('click', () => { window.clickedAt ??= performance.now(); }, true);
  // The player's element is not in the document: its events are heard on the element itself.
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    this.addEventListener('playing', () => {
      if (this.src.startsWith('blob:')) window.soundAt ??= performance.now();
    });
    return play.call(this);
  };
};

async function clickToSound(page) {
  await page.click('a[aria-label="语音播报"]');
  await page.waitForFunction(() => window.soundAt !== null);
  return page.evaluate(() => window.soundAt - window.clickedAt);
}

const times = { fetched: [], kept: [] };
let keptBytes = 0;
let textLength = 0;
for (let round = 0; round < rounds; round++) {
  const context = await site.browser.newContext();  // empty storage: the first reading fetches
  await context.addInitScript(PROBE);
  const page = await context.newPage();
  await page.goto(site.origin + day);
  await page.waitForSelector('a[aria-label="语音播报"]');
  textLength = await page.evaluate(() => window.quenlorSite.readAloudRequest.pageText(document).trim().length);
  speech.answer = { body: silentMp3(textLength / CHARACTERS_PER_SECOND), delayMs };
  const requests = speech.requests.length;
  times.fetched.push(await clickToSound(page));
  await page.waitForFunction(async () => (await window.quenlorSite.readAloudCache.usage()).count === 1);
  keptBytes = (await page.evaluate(() => window.quenlorSite.readAloudCache.usage())).bytes;
  await page.reload();
  await page.waitForSelector('a[aria-label="语音播报"]');
  times.kept.push(await clickToSound(page));
  if (speech.requests.length !== requests + 1) throw new Error('the kept answer was asked for again');
  await context.close();
}

const fetched = median(times.fetched);
const kept = median(times.kept);
console.log(`day page ${day}: ${textLength} characters read, ${(keptBytes / 1024).toFixed(0)} KiB kept ` +
  `(${(textLength / CHARACTERS_PER_SECOND / 60).toFixed(1)} min at 128 kbit/s)`);
console.log(`click to sound, median of ${rounds}: fetched ${fetched.toFixed(1)} ms (stand-in delay ${delayMs} ms), ` +
  `kept ${kept.toFixed(1)} ms; kept/fetched ${(kept / fetched).toFixed(2)}×`);
console.log(`all fetched: ${times.fetched.map((t) => t.toFixed(0)).join(' ')}; all kept: ${times.kept.map((t) => t.toFixed(0)).join(' ')}`);

await site.close();
await speech.close();
await copy.remove();
