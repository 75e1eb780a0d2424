// The development server as a browser meets it: the home page renders with its style sheet.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openSite } from './harness.mjs';

let site;
before(async () => { site = await openSite(); });
after(async () => { await site?.close(); });

test('the home page loads at the bare origin with its resources', async () => {
  const page = await site.newPage();
  const failures = [];
  page.on('response', (r) => { if (r.status() >= 400) failures.push(`${r.status()} ${r.url()}`); });
  const response = await page.goto(`${site.origin}/`);
  assert.equal(response.status(), 200);
  assert.match(response.headers()['content-type'], /^text\/html/);
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'zh-CN');
  assert.deepEqual(failures, []);
});

test('a path that exists nowhere shows the home page', async () => {
  const page = await site.newPage();
  const response = await page.goto(`${site.origin}/no/such/page`);
  assert.equal(response.status(), 200);
  assert.equal(await page.title(), await (async () => {
    const home = await site.newPage();
    await home.goto(`${site.origin}/`);
    return home.title();
  })());
});
