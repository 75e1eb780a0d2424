// The site's Content-Security-Policy in the real window: a page holding an inline script, an
// event attribute and a javascript: link (written past the generator, tests/e2e/injected_page.mjs)
// runs none of them, so none reaches the bridge; the site's own bridge calls still go through.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  invoke, openReader, pageReady, siteOrigin, sleep, startOutsideServer, waitFor,
} from './harness.mjs';
import { INJECTED_PAGE } from './injected_page.mjs';

let session;
let driver;
let outside;

before(async () => {
  outside = await startOutsideServer();
  session = await openReader();
  ({ driver } = session);
});

after(async () => {
  await session?.close();
  await outside?.stop();
});

test('an injected inline script, event attribute and javascript: link do not run', async () => {
  await driver.get(`${siteOrigin}${INJECTED_PAGE}?hit=${encodeURIComponent(`${outside.origin}/`)}`);
  await pageReady(driver);
  // Counted from here: the link's refusal is reported to the page.
  await driver.executeScript(`window.refusals = [];
    document.addEventListener('securitypolicyviolation', (e) => window.refusals.push(e.violatedDirective));`);
  await driver.findElement({ id: 'link' }).click();
  await waitFor(() => driver.executeScript('return window.refusals.length > 0;'), 'the link refused by the policy');
  await sleep(1000);
  assert.equal(await driver.executeScript('return document.getElementById("state").textContent;'), 'untouched');
  assert.deepEqual(outside.requests, []);
  assert.equal((await driver.getAllWindowHandles()).length, 1);
  // The bridge is there and answers the page's own calls over its scheme, which the policy lets
  // through (a refused fetch would have fallen back to the message channel, and been reported).
  assert.ok((await invoke(driver, 'app:version')).ok);
  assert.ok(!(await driver.executeScript('return window.refusals;')).some((d) => d.startsWith('connect-src')));
  assert.equal(await driver.executeScript('return document.getElementById("state").textContent;'), 'untouched');
});
