// The bridge judges a message by the document that sent it: an outside page in window "main" that
// redirects into the site while it keeps posting reaches no command, and what pages send is
// bounded before it is read, so a hostile message is answered with an error, not a crash.
import assert from 'node:assert/strict';
import http from 'node:http';
import { once } from 'node:events';
import { after, before, test } from 'node:test';
import { invoke, openReader, pageReady, sleep, waitFor } from './harness.mjs';

let session;
let driver;
let reader;
let outside;

// An outside site whose page posts open_url through every way it can find, then follows a link
// that answers, after a pause, with a redirect into the site.
async function startAttacker() {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    if (request.url === '/redirect') {
      setTimeout(() => {
        response.writeHead(302, { Location: 'quenlor://localhost/index.html' });
        response.end();
      }, 800);
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(`<!DOCTYPE html><html><body><h1>outside</h1><script>
      const message = JSON.stringify({ cmd: 'open_url', args: { url: location.origin + '/opened' } });
      const handlers = window.webkit && window.webkit.messageHandlers;
      function post() {
        const quiet = () => {};
        if (window.__QUENLOR_IPC__) window.__QUENLOR_IPC__.postMessage(message).catch(quiet);
        if (handlers && handlers.quenlor) handlers.quenlor.postMessage(message).catch(quiet);
        if (window.__QUENLOR__) window.__QUENLOR__.invoke('open_url', { url: location.origin + '/opened' }).catch(quiet);
      }
      setInterval(post, 2);
      setTimeout(() => { location.href = '/redirect'; }, 150);
    </script></body></html>`);
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    async stop() {
      server.closeAllConnections();
      server.close();
    },
  };
}

before(async () => {
  outside = await startAttacker();
  session = await openReader();
  ({ driver, reader } = session);
});

after(async () => {
  await session?.close();
  await outside?.stop();
});

test('an outside page redirecting into the site while posting reaches no command', async () => {
  for (let round = 0; round < 3; round += 1) {
    await driver.get(`${outside.origin}/attack-${round}`);
    await waitFor(async () => (await driver.getCurrentUrl()).startsWith('quenlor://localhost/'),
      'the redirect into the site', 15000);
    await pageReady(driver);
    await sleep(500);
  }
  assert.equal((await driver.getAllWindowHandles()).length, 1, 'no external window opened');
  assert.ok(!outside.requests.includes('/opened'), JSON.stringify(outside.requests));
});

test('a site page still reaches every command', async () => {
  // Loaded as the reader loads it (a document that a redirect from outside brought in is not
  // trusted with the bridge).
  await driver.get('quenlor://localhost/');
  await pageReady(driver);
  const checked = await invoke(driver, 'check_for_update', {});
  assert.ok('ok' in checked || ('err' in checked && !checked.err.includes('not allowed')), JSON.stringify(checked));
  assert.deepEqual(await invoke(driver, 'window:is_maximized', {}), { ok: false });
  assert.deepEqual(await invoke(driver, 'open_url', { url: `${outside.origin}/opened` }), { ok: null });
  await waitFor(() => outside.requests.includes('/opened'), 'the external window to load');
  const main = await driver.getWindowHandle();
  const external = (await driver.getAllWindowHandles()).find((handle) => handle !== main);
  await driver.switchTo().window(external);
  await driver.close();
  await driver.switchTo().window(main);
});

test('deeply nested arguments are refused with a clear error and the reader keeps running', async () => {
  const answers = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const deep = '['.repeat(200000) + ']'.repeat(200000);
    const text = (p) => p.then((v) => 'ok ' + JSON.stringify(v),
      (e) => 'err ' + (typeof e === 'string' ? e : e.message));
    Promise.all([
      text(fetch('quenlor-ipc://localhost/open_url', { method: 'POST', body: deep })
        .then((r) => r.text().then((t) => { throw t; }))),
      text(window.__QUENLOR_IPC__.postMessage('{"cmd":"open_url","args":' + deep + '}')),
    ]).then(done);`);
  assert.deepEqual(answers, [
    'err the arguments of open_url are nested too deeply',
    'err the message is nested too deeply',
  ]);
  assert.equal(reader.exitStatus(), null);
  assert.deepEqual(await invoke(driver, 'path:join', { paths: ['/a', 'b'] }), { ok: '/a/b' });
});
