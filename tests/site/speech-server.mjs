// A loopback stand-in for the read-aloud speech service: answers POST /v1/audio/speech with
// a silent MP3 of a chosen length (or a chosen status), accepts the cross-origin preflight that
// the Authorization header causes, and records every request it receives. Plain HTTP on a free
// port, or HTTPS on a given one (the reader's end-to-end build names fixed loopback endpoints).
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { buildDir } from './harness.mjs';

const FRAME_SECONDS = 1152 / 44100;

// Silent MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono: a frame is a 4-byte header and 413 zero
// bytes (zero side information decodes as silence).
export function silentMp3(seconds) {
  const frames = Math.max(1, Math.round(seconds / FRAME_SECONDS));
  const frame = Buffer.alloc(417);
  frame.set([0xff, 0xfb, 0x90, 0xc0]);
  return Buffer.concat(Array.from({ length: frames }, () => frame));
}

// answer: { status = 200, body = silentMp3(2), delayMs = 0 }, replaceable at any time.
// where: { port = 0, tls: { key, cert } for HTTPS }.
export async function startSpeechServer(answer = {}, { port = 0, tls } = {}) {
  const requests = [];
  const server = (tls ? https : http).createServer(tls || {}, (req, res) => {
    res.setHeader('Access-Control-Allow-Origin', '*');
    if (req.method === 'OPTIONS') {
      res.setHeader('Access-Control-Allow-Methods', 'POST');
      res.setHeader('Access-Control-Allow-Headers', 'Authorization, Content-Type');
      res.writeHead(204).end();
      return;
    }
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
      requests.push({ method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString('utf8') });
      const { status = 200, body = silentMp3(2), delayMs = 0 } = speech.answer;
      setTimeout(() => {
        if (req.url !== '/v1/audio/speech' || req.method !== 'POST') {
          res.writeHead(404).end();
          return;
        }
        res.writeHead(status, { 'Content-Type': 'audio/mpeg' });
        res.end(status === 200 ? body : 'failed');
      }, delayMs);
    });
  });
  server.listen(port, '127.0.0.1');
  await once(server, 'listening');
  const speech = {
    answer,
    requests,
    endpoint: `${tls ? 'https' : 'http'}://127.0.0.1:${server.address().port}/v1/audio/speech`,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
  return speech;
}

// A copy of the built site whose scripts name the given endpoints and token, for serving with
// quenlor-serve --root (in a new temporary folder) or for packing into a reader (in `folder`,
// emptied first). Files are hard links to the build's copy; the script holding the speech
// settings (one JSON text, site/scripts/bundle.mjs) alone is rewritten.
export const SPEECH_SETTINGS = /\{"endpoints":\[[^\]]*\],"token":"\d*"\}/;

export async function siteWithSpeech(endpoints, token, folder) {
  const cache = await readFile(path.join(buildDir, 'CMakeCache.txt'), 'utf8');
  const source = cache.match(/^QUENLOR_PACKED_SITE_DIR:INTERNAL=(.*)$/m)?.[1] || path.join(buildDir, 'wwwroot');
  let root = folder;
  if (root) {
    await rm(root, { recursive: true, force: true });
    await mkdir(root, { recursive: true });
  } else {
    root = await mkdtemp(path.join(os.tmpdir(), 'quenlor-speech-site-'));
  }
  execFileSync('cp', ['-al', `${source}/.`, root]);
  const script = path.join(root, 'static/themes/o/js/js.js');
  const text = await readFile(script, 'utf8');
  if (!SPEECH_SETTINGS.test(text)) throw new Error(`${script} holds no speech settings`);
  await rm(script);  // unlink first: the build's copy shares the inode
  await writeFile(script, text.replace(SPEECH_SETTINGS, JSON.stringify({ endpoints, token })));
  // quenlor-serve's arguments for this copy: the policy lets the pages reach the stand-ins too.
  const serveArgs = ['--root', root, ...endpoints.flatMap((endpoint) => ['--allow-connect', new URL(endpoint).origin])];
  return { root, serveArgs, remove: () => rm(root, { recursive: true, force: true }) };
}

// A new page of `context` at `url` once its read-aloud button is there, with its alerts accepted
// and recorded (`page.dialogs`) and its console lines kept (`page.lines`).
export async function openSpeechPage(context, url) {
  const page = await context.newPage();
  page.dialogs = [];
  page.lines = [];
  page.on('dialog', (dialog) => { page.dialogs.push(dialog.message()); dialog.accept(); });
  page.on('console', (message) => page.lines.push(message.text()));
  await page.goto(url);
  await page.waitForSelector('a[aria-label="语音播报"]');
  return page;
}
