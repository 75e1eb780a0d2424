// The page bridge's message channel as WebView2 pages use it (src/bridge/scripts/channel.js, run
// here in a context of its own per document, with a stand-in window.chrome.webview): the numbers
// that name its calls. The shell answers each with {id, ok, text | error}; an answer meant for a
// document that its window has since left must name no call of the document that replaced it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const script = fs.readFileSync(new URL('../../src/bridge/scripts/channel.js', import.meta.url), 'utf8')
  .replace('@SITE_ORIGIN@', "'http://quenlor.localhost'")
  .replace('@CHANNEL_TOKEN@', "'token-'")
  .replace('@MESSAGE_HANDLER@', "'ipc'");

// A new document at the site origin with the channel's script run in it.
function siteDocument() {
  const sent = [];
  const listeners = [];
  const webview = {
    postMessage: (text) => sent.push(text),
    addEventListener: (name, listener) => { if (name === 'message') listeners.push(listener); },
  };
  const window = { chrome: { webview }, crypto: globalThis.crypto };
  vm.runInContext(script, vm.createContext({ window, location: { protocol: 'http:', host: 'quenlor.localhost' } }));
  return {
    call: (text) => window.__QUENLOR_IPC__.postMessage(text),
    idOf: (index) => Number(sent[index].slice(0, sent[index].indexOf(' '))),
    sent,
    answer: (reply) => listeners.forEach((listener) => listener({ data: reply })),
  };
}

test('each document numbers its calls apart from the document before it', async () => {
  const before = siteDocument();
  before.call('{"cmd":"open_url","args":{}}');
  const after = siteDocument();
  const settled = after.call('{"cmd":"app:version","args":{}}');
  after.call('{"cmd":"app:version","args":{}}');
  const [left, own, next] = [before.idOf(0), after.idOf(0), after.idOf(1)];
  assert.notEqual(own, left);
  assert.equal(next, own + 1);
  // What the shell reads: up to 15 digits, then a blank, the token and the message.
  for (const text of [...before.sent, ...after.sent]) assert.match(text, /^[0-9]{1,15} token-\{"cmd":/);
  // The answer to the call of the document that was left, delivered to the new one, settles nothing.
  after.answer({ id: left, ok: true, text: 'null' });
  after.answer({ id: own, ok: true, text: '"31.36.0"' });
  assert.equal(await settled, '"31.36.0"');
});
