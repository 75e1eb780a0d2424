// Window "main" in the real reader: the site origin, navigation, new-window policy, the
// same-window link script, zoom, and the page bridge's names and grants.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Key } from 'selenium-webdriver';
import {
  invoke, nextDialog, openReader, pageReady, siteOrigin, sleep, startOutsideServer, waitFor,
} from './harness.mjs';

let session;
let reader;
let driver;
let outside;

before(async () => {
  outside = await startOutsideServer();
  session = await openReader();
  ({ reader, driver } = session);
});

after(async () => {
  await session?.close();
  await outside?.stop();
});

// Clicks, through the driver, a link the test adds to the current document.
async function clickAddedLink(href, target) {
  await driver.executeScript(`
    const link = document.createElement('a');
    link.id = 'e2e-link';
    link.href = arguments[0];
    if (arguments[1]) link.target = arguments[1];
    link.textContent = 'e2e link';
    link.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;font-size:30px;background:#fff';
    document.body.appendChild(link);`, href, target);
  await driver.findElement({ id: 'e2e-link' }).click();
}

const currentUrl = () => driver.getCurrentUrl();

test('the window opens on the home page at the root of the site origin', async () => {
  assert.equal(await currentUrl(), `${siteOrigin}/`);
  const titles = await driver.executeAsyncScript(`
    const done = arguments[0];
    fetch('/index.html').then((r) => r.text()).then((text) => {
      const stored = new DOMParser().parseFromString(text, 'text/html').title;
      done({ shown: document.title, stored });
    });`);
  assert.equal(titles.shown, titles.stored);
  assert.deepEqual(await invoke(driver, 'window:title', {}), { ok: 'Quenlor' });
  assert.deepEqual(await invoke(driver, 'window:inner_size', {}), { ok: { width: 1280, height: 720 } });
  assert.deepEqual(await invoke(driver, 'window:is_resizable', {}), { ok: true });
  assert.deepEqual(await invoke(driver, 'app:version', {}), { ok: '31.36.0' });
});

test('in the first document the link script opens target=_blank links in the same window', async () => {
  await clickAddedLink('/index.html?first-document', '_blank');
  await waitFor(async () => (await currentUrl()) === `${siteOrigin}/index.html?first-document`, 'the link to be followed');
  assert.equal((await driver.getAllWindowHandles()).length, 1);
});

test('a link of the home page is followed in the window', async () => {
  await driver.get(`${siteOrigin}/`);
  await pageReady(driver);
  // A link of the page's text: a menu entry with children folds its branch instead.
  const href = await driver.executeScript(`
    const link = [...document.querySelectorAll('.markdown-section a[href]')].find((a) => {
      const url = new URL(a.href);
      return url.origin === location.origin && url.pathname !== '/' && url.pathname !== '/index.html';
    });
    return link ? link.href : null;`);
  assert.ok(href, 'the home page links to another page of the site');
  const link = await driver.findElement({ css: `.markdown-section a[href="${new URL(href).pathname}"]` });
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" });', link);
  await link.click();
  await waitFor(async () => (await currentUrl()) === href, `navigation to ${href}`);
  await pageReady(driver);
});

// A list page the home page links to ("/zelk/<series>", with or without "/" or "/index.html").
async function listPageBase() {
  await driver.get(`${siteOrigin}/`);
  await pageReady(driver);
  const paths = await driver.executeScript(`
    return [...document.querySelectorAll('a[href]')]
      .map((a) => new URL(a.href))
      .filter((url) => url.origin === location.origin)
      .map((url) => url.pathname);`);
  const list = paths.find((p) => p !== '/' && p !== '/index.html' && (p.endsWith('/index.html') || !/\.[a-z]+$/.test(p)));
  return list ? list.replace(/\/index\.html$/, '').replace(/\/$/, '') : '/zelk/2031-04abcd';
}

test('a list page answers by its three address forms', async () => {
  const base = await listPageBase();
  const seen = [];
  for (const form of [base, `${base}/`, `${base}/index.html`]) {
    await driver.get(`${siteOrigin}${form}`);
    await pageReady(driver);
    seen.push(await driver.executeScript('return [document.title, document.body.innerText.length, location.pathname];'));
  }
  assert.deepEqual(seen.map((s) => s[2]), [base, `${base}/`, `${base}/index.html`]);
  assert.equal(new Set(seen.map((s) => JSON.stringify(s.slice(0, 2)))).size, 1, JSON.stringify(seen));
  const home = await driver.executeAsyncScript(`
    const done = arguments[0];
    fetch('/index.html').then((r) => r.text()).then((t) => done(new DOMParser().parseFromString(t, 'text/html').title));`);
  assert.notEqual(seen[0][0], home, 'the list page is not the home page');
});

test('after a full page load, target=_blank links and window.open do nothing', async () => {
  await driver.get(`${siteOrigin}/`);
  await pageReady(driver);
  await clickAddedLink(`${outside.origin}/blank`, '_blank');
  const opened = await driver.executeScript('return window.open("/index.html?opened") === null;');
  await sleep(1000);
  assert.equal(await currentUrl(), `${siteOrigin}/`);
  assert.equal(opened, true);
  assert.equal((await driver.getAllWindowHandles()).length, 1);
  assert.ok(!outside.requests.includes('/blank'));
});

test('the zoom keys and Ctrl+wheel leave the page zoom alone', async () => {
  const before = await driver.executeScript('return [window.innerWidth, window.devicePixelRatio];');
  const body = await driver.findElement({ css: 'body' });
  await driver.actions().keyDown(Key.CONTROL).sendKeys('+').sendKeys('=').sendKeys('-').keyUp(Key.CONTROL).perform();
  await driver.actions().keyDown(Key.CONTROL).scroll(0, 0, 0, -300, body).keyUp(Key.CONTROL).perform().catch(() => {});
  await sleep(300);
  assert.deepEqual(await driver.executeScript('return [window.innerWidth, window.devicePixelRatio];'), before);
});

test('names match exactly and ungranted operations are refused', async () => {
  const cases = [
    ['Open_url', { url: 'https://example.com/' }, 'Command Open_url not found'],
    ['open_url ', { url: 'https://example.com/' }, 'Command open_url  not found'],
    ['no_such_command', {}, 'Command no_such_command not found'],
    ['window:close', {}, 'Command window:close not allowed by ACL'],
    ['open_url', { url: 'example.com' }, 'relative URL without a base'],
    ['menu:create', {}, 'menu:create is not supported on this platform'],
  ];
  for (const [command, args, message] of cases) {
    assert.deepEqual(await invoke(driver, command, args), { err: message }, command);
  }
  // The update commands and the update module's operations reach the update service (whose
  // server does not answer here) rather than being refused.
  for (const command of ['check_for_update', 'updater:check']) {
    const answer = await invoke(driver, command, {});
    assert.ok(answer.err && !/not allowed|not found/.test(answer.err), `${command}: ${JSON.stringify(answer)}`);
  }
  const missing = await invoke(driver, 'open_url', {});
  assert.match(missing.err, /`url`/);
  assert.match(missing.err, /`open_url`/);
  assert.equal((await driver.getAllWindowHandles()).length, 1);
});

test('the message channel carries calls with the document token only', async () => {
  const answers = await driver.executeAsyncScript(`
    const done = arguments[0];
    const settle = (p) => p.then((v) => 'ok ' + v, (e) => 'err ' + (e && e.message || e));
    Promise.all([
      settle(window.__QUENLOR_IPC__.postMessage(JSON.stringify({ cmd: 'app:name', args: {} }))),
      settle(window.webkit.messageHandlers.quenlor.postMessage(JSON.stringify({ cmd: 'app:name', args: {} }))),
    ]).then(done);`);
  assert.equal(answers[0], 'ok "Quenlor"');
  assert.match(answers[1], /^err .*refused/);
});

test('an outside page in window main gets the bridge but no command or grant', async () => {
  await driver.get(`${outside.origin}/outside`);
  await pageReady(driver);
  for (const command of ['check_for_update', 'open_url', 'updater:check', 'app:version', 'window:set_theme']) {
    assert.deepEqual(await invoke(driver, command, { url: 'https://example.com/' }),
      { err: `Command ${command} not allowed by ACL` }, command);
  }
  // A direct request to the bridge scheme carries the page's origin, whatever the page says.
  const direct = await driver.executeAsyncScript(`
    const done = arguments[0];
    fetch('quenlor-ipc://localhost/check_for_update', { method: 'POST', body: '{}' })
      .then((r) => r.text().then((t) => done(r.status + ' ' + t)), (e) => done('blocked ' + e));`);
  assert.match(direct, /^(400 Command check_for_update not allowed by ACL|blocked )/);
  assert.equal((await driver.getAllWindowHandles()).length, 1);
  await driver.get(`${siteOrigin}/`);
  await pageReady(driver);
});

test('alerts and confirmations are the program\'s own dialogs: its name as title, its own buttons', async () => {
  const ask = (script) => driver.executeScript(`setTimeout(() => { ${script} }, 0);`);
  const answer = () => driver.executeScript('return window.e2eAnswer;');
  await ask("window.e2eAnswer = confirm('继续吗？');");
  assert.deepEqual(await nextDialog(false), { title: 'Quenlor', text: '继续吗？', buttons: ['取消', '确定'] });
  assert.equal(await answer(), false);
  await ask("window.e2eAnswer = confirm('New version: 1.2.3 \\n\\nFixes');");
  assert.equal((await nextDialog(true)).text, 'New version: 1.2.3 \n\nFixes');
  assert.equal(await answer(), true);
  await ask("alert('好了'); window.e2eAnswer = 'after the alert';");
  assert.deepEqual(await nextDialog(false), { title: 'Quenlor', text: '好了', buttons: ['确定'] });
  assert.equal(await answer(), 'after the alert');
});

test('the night theme darkens the window frame and the other themes return it to light', async () => {
  await driver.get(`${siteOrigin}/`);
  await pageReady(driver);
  const windowTheme = async () => (await invoke(driver, 'window:theme', {})).ok;
  assert.equal(await windowTheme(), 'light');
  const setTheme = (name) => driver.executeScript('gitbook.fontsettings.setTheme(arguments[0]);', name);
  for (const [name, expected] of [['night', 'dark'], ['sepia', 'light'], ['night', 'dark']]) {
    await setTheme(name);
    await waitFor(async () => (await windowTheme()) === expected, `the window to be ${expected} after the ${name} theme`);
  }
  // The next page comes up in the stored night theme; an outside page cannot change the window.
  await driver.get(`${outside.origin}/outside`);
  await pageReady(driver);
  assert.deepEqual(await invoke(driver, 'window:set_theme', { theme: 'light' }), { err: 'Command window:set_theme not allowed by ACL' });
  await driver.get(`${siteOrigin}/`);
  await pageReady(driver);
  assert.equal(await windowTheme(), 'dark');
  await setTheme('white');
  await waitFor(async () => (await windowTheme()) === 'light', 'the window to be light after the white theme');
  assert.deepEqual(await invoke(driver, 'window:set_theme', { theme: 'blue' }), { err: 'window:set_theme takes the theme "dark" or "light"' });
});

test('closing the window ends the reader with status 0', async () => {
  await driver.close();
  assert.equal(await reader.waitForExit(), 0);
});
