// Shared harness of the site's browser tests: quenlor-serve on a free loopback port and a
// headless Debian Chromium driven by playwright-core.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
export const buildDir = process.env.QUENLOR_BUILD_DIR || path.join(repoRoot, 'build');

// Starts quenlor-serve (extra arguments such as ['--root', dir] are passed on) and resolves
// to { origin, stop }.
export async function startServer(extraArgs = []) {
  const child = spawn(path.join(buildDir, 'quenlor-serve'), ['--port', '0', ...extraArgs], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  const origin = await new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/(http:\/\/127\.0\.0\.1:\d+)\//);
      if (match) resolve(match[1]);
    });
    child.on('exit', (code) => reject(new Error(`quenlor-serve exited with ${code}: ${output}`)));
  });
  return {
    origin,
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await once(child, 'exit');
      }
    },
  };
}

// Launches headless Chromium with the flags this closed network needs. Media may play without
// a gesture unless `gestureForMedia` asks for the browser's own autoplay rule.
function browserOptions({ gestureForMedia = false } = {}) {
  return {
    executablePath: process.env.QUENLOR_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...(gestureForMedia ? [] : ['--autoplay-policy=no-user-gesture-required']),
    ],
  };
}

// Every refusal of the site's Content-Security-Policy that a page of these tests met, as the
// page's securitypolicyviolation events report them. The site must work under the policy the
// reader sends, so a site (openSite) closes only when there was none but the one expected:
// jQuery's feature probe div.setAttribute('onfocusin', 't') as it loads, which needs no handler.
export const policyViolations = [];
const PROBE = /^script-src-attr \S*\/jquery\.min\.js t$/;

async function watchPolicy(context) {
  const watch = (page) => page.on('console', (message) => {
    const text = message.text();
    if (text.startsWith('[policy] ') && !PROBE.test(text.slice(9))) policyViolations.push(`${page.url()}: ${text}`);
  });
  await context.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => console.warn(
      `[policy] ${event.effectiveDirective} ${event.sourceFile || event.blockedURI} ${event.sample}`));
  });
  context.pages().forEach(watch);
  context.on('page', watch);
  return context;
}

export async function launchBrowser(options) {
  const browser = await chromium.launch(browserOptions(options));
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (...args) => watchPolicy(await newContext(...args));
  return browser;
}

// A browser whose profile (its storage among it) lives in `userDataDir` and outlasts a restart.
export async function launchPersistentBrowser(userDataDir, options) {
  return watchPolicy(await chromium.launchPersistentContext(userDataDir, {
    ...browserOptions(options), viewport: { width: 1280, height: 800 },
  }));
}

export function assertNoPolicyViolations() {
  const met = policyViolations.splice(0);
  if (met.length) throw new Error(`the site broke its Content-Security-Policy:\n${met.join('\n')}`);
}

// One server and one browser for a whole test file: call in before(), stop in after().
export async function openSite(extraArgs = [], browserOptions = {}) {
  const server = await startServer(extraArgs);
  const browser = await launchBrowser(browserOptions);
  return {
    origin: server.origin,
    browser,
    async newPage(options = {}) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, ...options });
      return context.newPage();
    },
    async close() {
      await browser.close();
      await server.stop();
      assertNoPolicyViolations();
    },
  };
}

// A word in the text of many day pages; written 聖別 in traditional characters.
export const SEARCH_WORD = '圣别';
// The search overlay's query field.
export const SEARCH_FIELD = '#search .pagefind-ui__search-input';
// The converter library that script mode loads.
export const CONVERTER_LIBRARY = '/static/themes/o/js/full.js';

// The same simplified-to-traditional converter the site loads, for the expected texts of tests.
export function traditionalConverter() {
  const OpenCC = createRequire(path.join(repoRoot, 'site', 'node_modules', 'x.js'))('opencc-js');
  return OpenCC.Converter({ from: 'cn', to: 'tw' });
}

// The address of the first day page in the menu.
export async function firstDayPage(site) {
  const page = await site.newPage();
  await page.goto(`${site.origin}/`);
  const address = await page.getAttribute('.summary li.menu-item-object-post > a', 'href');
  await page.context().close();
  return address;
}

// One server and browser for the whole test file, and the address of the first day page: sets up
// the file's before() and after() hooks and returns the object whose `site` and `day` they fill.
export function siteWithDayPage() {
  const shared = { site: null, day: null };
  before(async () => {
    shared.site = await openSite();
    shared.day = await firstDayPage(shared.site);
  });
  after(async () => { await shared.site?.close(); });
  return shared;
}

// Opens `address` in a new context whose local storage starts in script mode `mode` (kept once
// the page changes it), after `prepare(context)` (routes, say), and resolves when the page has
// started: its script-mode button is there and, in traditional mode, the converter. The page's
// uncaught errors collect in `page.errors`.
export async function openInMode(site, address, { mode = 'cn', viewport = { width: 1280, height: 800 }, prepare } = {}) {
  const context = await site.browser.newContext({ viewport });
  if (prepare) await prepare(context);
  await context.addInitScript((value) => {
    if (!sessionStorage.getItem('seeded')) localStorage.setItem('gitbook-opencc-mode', value);
    sessionStorage.setItem('seeded', '1');
  }, mode);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(String(error)));
  await page.goto(site.origin + address);
  await page.waitForSelector('.opencc-btn');
  if (mode === 'tw') await page.waitForFunction(() => typeof window.OpenCC === 'object');
  return page;
}

// Resolves once `condition()` (or the promise it returns) holds, checking every 50 ms; fails
// after `ms`.
// Once the page's start is done, the work that waits for the first paint too (the notes' marks,
// the kept answers' control, the home page's lines …): the root element says so.
export function siteReady(page) {
  return page.waitForSelector('html[data-site-ready]', { state: 'attached' });
}

export async function until(condition, ms = 20000) {
  for (const start = Date.now(); !(await condition()); await new Promise((resolve) => setTimeout(resolve, 50))) {
    if (Date.now() - start > ms) throw new Error(`not met within ${ms}ms: ${condition}`);
  }
}
