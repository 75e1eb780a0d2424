// The walk of scripts/screens: starts the reader under the display it is given, answers its
// update prompts and visits its pages as a reader would, and writes what the screen shows at
// each step as a PNG into the folder named. Not a test: it checks only that each step could be
// reached, and says which could not.
//   node scripts/screens_walk.mjs <PNG folder>      (QUENLOR_E2E_BUILD_DIR: the reader's build)
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import {
  e2eBuildDir, launchReader, makeHome, nextDialog, pageReady, siteOrigin, sleep, startDriver, waitFor,
} from '../tests/e2e/harness.mjs';
import { readerScreenImage, readerWindows } from '../tests/e2e/window_image.mjs';
import { writePng } from './png_writer.mjs';

const out = path.resolve(process.argv[2]);
const materials = path.join(e2eBuildDir, 'update-materials');
const cache = fs.readFileSync(path.join(e2eBuildDir, 'CMakeCache.txt'), 'utf8');
const cached = (name) => (cache.match(new RegExp(`^${name}:[A-Z]+=(.*)$`, 'm')) || [])[1] || '';
const updatePort = Number((cached('QUENLOR_UPDATE_ENDPOINTS').match(/^https:\/\/127\.0\.0\.1:(\d+)\//) || [])[1]);
const [major, minor] = cached('QUENLOR_VERSION_STRING').split('.').map(Number);
const newer = `${major}.${minor + 1}.0`;
fs.mkdirSync(out, { recursive: true });

let shots = 0;
async function shoot(name) {
  await sleep(400);  // the last frame painted
  shots += 1;
  const file = path.join(out, `${String(shots).padStart(2, '0')}-${name}.png`);
  writePng(file, readerScreenImage());
  console.log(`screens: ${path.relative(process.cwd(), file)}`);
}

// Shoots the reader's next dialog, then answers it.
async function shootDialog(name, accept) {
  await waitFor(() => readerWindows().length > 1, `the dialog for ${name}`, 30000);
  await shoot(name);
  return nextDialog(accept);
}

// A newer release at the build's update endpoint: a ZIP signed with the build's key, named in
// a manifest as the end-to-end update tests serve it.
async function startUpdateServer(work) {
  const installer = path.join(work, 'installer.zip');
  const setup = path.join(work, 'setup.exe');
  fs.writeFileSync(setup, '#!/bin/sh\n', { mode: 0o755 });
  execFileSync('zip', ['-q', '-j', installer, setup]);
  const comment = `timestamp:1765000000\tfile:installer.zip\tversion:${newer}`;
  execFileSync('minisign', ['-S', '-s', path.join(materials, 'key.sec'), '-m', installer, '-x', `${installer}.minisig`, '-t', comment],
    { stdio: 'ignore' });
  const server = https.createServer({
    key: fs.readFileSync(path.join(materials, 'server.key')),
    cert: fs.readFileSync(path.join(materials, 'server.pem')),
  }, (request, response) => {
    if (request.url === '/zelk_windows.json') {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      response.end(JSON.stringify({
        version: newer,
        notes: '阅读设置记住所选字体；诗歌页面离线时显示说明。',
        pub_date: '2026-12-15T10:00:00Z',
        url: `https://127.0.0.1:${updatePort}/installer.zip`,
        signature: fs.readFileSync(`${installer}.minisig`).toString('base64'),
      }));
    } else if (request.url === '/installer.zip') {
      response.writeHead(200, { 'Content-Type': 'application/zip' });
      response.end(fs.readFileSync(installer));
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  server.listen(updatePort, '127.0.0.1');
  await once(server, 'listening');
  return server;
}

// A hymn page with a recording and a score, from the site folder the build packed.
function hymnWithMedia() {
  const site = cached('QUENLOR_PACKED_SITE_DIR') || cached('QUENLOR_SITE_DIR');
  const shige = path.join(site, 'shige');
  for (const collection of fs.readdirSync(shige).sort()) {
    const folder = path.join(shige, collection);
    if (!fs.statSync(folder).isDirectory()) continue;
    for (const file of fs.readdirSync(folder).filter((f) => /^\d+\.html$/.test(f)).sort()) {
      const html = fs.readFileSync(path.join(folder, file), 'utf8');
      if (html.includes('<audio') && html.includes('<img')) return `/shige/${collection}/${file}`;
    }
  }
  throw new Error(`no hymn page with a recording and a score in ${site}`);
}

async function walk(driver) {
  const open = async (address) => {
    await driver.get(siteOrigin + address);
    await pageReady(driver);
    await waitFor(() => driver.executeScript('return !!document.querySelector(".opencc-btn");'), 'the toolbar');
  };
  await open('/');
  await shoot('home');

  const day = await driver.executeScript(
    'return document.querySelector(".summary li.menu-item-object-post > a").getAttribute("href");');
  await open(day);
  await shoot('day-page');

  await driver.findElement({ css: 'body' }).sendKeys('/');
  const field = await waitFor(() => driver.findElement({ css: '#search .pagefind-ui__search-input' }), 'the search field');
  await field.sendKeys('圣别');
  await waitFor(() => driver.executeScript(
    'return document.querySelectorAll(".pagefind-ui__result-link").length > 0;'), 'search results', 20000);
  await shoot('search');
  await driver.findElement({ css: 'body' }).sendKeys('\uE00C');  // Esc

  await driver.findElement({ css: '.book-header .font-settings .toggle-dropdown' }).click();
  await waitFor(() => driver.executeScript(
    'return !!document.querySelector(".book-header .font-settings .dropdown-menu.open");'), 'the reading settings');
  await shoot('reading-settings');
  await driver.findElement({ css: 'body' }).click();

  await driver.findElement({ css: 'body' }).sendKeys('?');
  await waitFor(() => driver.executeScript(
    'return !!document.querySelector("#keys-overlay.visible .keys-version");'), 'the key help with the version');
  await shoot('key-help');
  await driver.findElement({ css: 'body' }).sendKeys('\uE00C');

  await driver.executeScript('gitbook.fontsettings.setTheme("night");');
  await shoot('night-theme');
  await driver.executeScript('gitbook.fontsettings.setTheme("white");');

  await open(hymnWithMedia());
  await waitFor(() => driver.executeScript(
    'return document.querySelectorAll(".media-offline").length > 0;'), 'the offline lines', 20000)
    .catch(() => console.log('screens: the hymn page shows no offline line (is the media host reachable?)'));
  await shoot('hymn-offline');
}

const home = makeHome();
const work = fs.mkdtempSync(path.join(home.home, 'update-'));
// The media host and every other outside address unreachable: a proxy nobody listens on, with
// loopback (the update server) reached directly.
const offline = { https_proxy: 'http://127.0.0.1:9', http_proxy: 'http://127.0.0.1:9', no_proxy: '127.0.0.1,localhost' };
// Under Xvfb the frames of the web engine's DMA-BUF renderer are not what the X server hands
// xwd; the shared-memory renderer's are, drawn the same way.
const server = await startDriver({ ...home.env, ...offline, WEBKIT_DISABLE_DMABUF_RENDERER: '1' });
const update = await startUpdateServer(work);
let reader;
let status = 0;
try {
  reader = await launchReader(server, home);
  await shootDialog('update-first-prompt', true);
  await shootDialog('update-second-prompt', false);
  await pageReady(reader.driver);
  await walk(reader.driver);
} catch (error) {
  console.error(`screens: ${error.message}`);
  if (reader && fs.existsSync(reader.stderrFile)) console.error(fs.readFileSync(reader.stderrFile, 'utf8'));
  status = 1;
} finally {
  await reader?.quit();
  await reader?.waitForExit().catch(() => {});
  update.closeAllConnections();
  update.close();
  await server.stop();
  home.remove();
}
console.log(`screens: ${shots} pictures in ${out}`);
process.exit(status);
