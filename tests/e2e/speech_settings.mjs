// What the end-to-end tests of read-aloud share: the speech endpoints and token that the packed
// site names, and the HTTPS stand-ins started on those endpoints' loopback ports.
import fs from 'node:fs';
import path from 'node:path';
import { SPEECH_SETTINGS, startSpeechServer } from '../site/speech-server.mjs';
import { e2eBuildDir } from './harness.mjs';

// The speech endpoints and token that the packed site names (scripts/test builds the reader with
// loopback HTTPS endpoints); null when they are not loopback ones.
export async function builtSpeechSettings(driver) {
  const script = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch('/static/themes/o/js/js.js').then((r) => r.text()).then(done, () => done(''));`);
  const { endpoints = [], token } = JSON.parse((script.match(SPEECH_SETTINGS) || ['{}'])[0]);
  const ports = endpoints.map((e) => (e.match(/^https:\/\/127\.0\.0\.1:(\d+)\/v1\/audio\/speech$/) || [])[1]);
  return ports.length === 2 && ports.every(Boolean) ? { ports: ports.map(Number), token } : null;
}

// The primary and fallback stand-ins, on HTTPS with the end-to-end materials' certificate. When
// one cannot start, the other is closed again before the failure is passed on: a server left
// listening would keep the test file's process, and with it the whole run, from ever ending.
export async function startSpeechStandIns(settings, answer = {}) {
  const tls = {
    key: fs.readFileSync(path.join(e2eBuildDir, 'update-materials', 'server.key')),
    cert: fs.readFileSync(path.join(e2eBuildDir, 'update-materials', 'server.pem')),
  };
  const started = await Promise.allSettled(settings.ports.map((port) => startSpeechServer({ ...answer }, { port, tls })));
  const failed = started.find((result) => result.status === 'rejected');
  if (!failed) return started.map((result) => result.value);
  await Promise.all(started.filter((result) => result.status === 'fulfilled').map((result) => result.value.close()));
  throw failed.reason;
}
