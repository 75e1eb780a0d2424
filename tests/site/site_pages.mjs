// What the site tests know about the generated site: its folder, its pages by kind, and a
// summary of a page's markup made in the browser from the page as quenlor-serve answers it.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { buildDir } from './harness.mjs';

// The folder packed into the store, as the build recorded it.
export function packedSiteDir() {
  const cache = fs.readFileSync(path.join(buildDir, 'CMakeCache.txt'), 'utf8');
  const match = cache.match(/^QUENLOR_PACKED_SITE_DIR:INTERNAL=(.*)$/m);
  if (!match) throw new Error('the build has not recorded QUENLOR_PACKED_SITE_DIR');
  return match[1];
}

export function listFiles(root) {
  const files = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else files.push(path.relative(root, full).split(path.sep).join('/'));
    }
  };
  walk(root);
  return files.sort();
}

const series = '\\d{4}-\\d{2}[a-z]+';
// Page kinds by store entry, each with the address its links use.
export const pageKinds = [
  ['home', /^index\.html$/, () => '/'],
  ['lessons', /^zelk\/index\.html$/, () => '/zelk'],
  ['lessons-page', /^zelk\/page\/(\d+)\/index\.html$/, (m) => `/zelk/page/${m[1]}`],
  ['series', new RegExp(`^zelk/(${series})/index\\.html$`), (m) => `/zelk/${m[1]}`],
  ['series-page', new RegExp(`^zelk/(${series})/page/(\\d+)/index\\.html$`), (m) => `/zelk/${m[1]}/page/${m[2]}`],
  ['group', new RegExp(`^zelk/(${series})/(\\1-\\d{2})/index\\.html$`), (m) => `/zelk/${m[1]}/${m[2]}`],
  ['group-copy', new RegExp(`^zelk/(${series})/(\\1-\\d{2})/page/1/index\\.html$`), (m) => `/zelk/${m[1]}/${m[2]}/page/1`],
  ['day', new RegExp(`^zelk/(${series})/(\\1-\\d{2})/(\\d+)\\.html$`), (m) => `/${m[0]}`],
  ['hymns', /^shige\/index\.html$/, () => '/shige'],
  ['collection', /^shige\/([a-z]+)\/index\.html$/, (m) => `/shige/${m[1]}`],
  ['collection-copy', /^shige\/([a-z]+)\/page\/1\/index\.html$/, (m) => `/shige/${m[1]}/page/1`],
  ['hymn', /^shige\/([a-z]+)\/(\d+)\.html$/, (m) => `/${m[0]}`],
];

// Every HTML page of the folder as { file, kind, address }; throws on a page of no kind.
export function classifyPages(files) {
  return files.filter((f) => f.endsWith('.html')).map((file) => {
    for (const [kind, pattern, address] of pageKinds) {
      const match = file.match(pattern);
      if (match) return { file, kind, address: address(match) };
    }
    throw new Error(`a page of no known kind: ${file}`);
  });
}

// Does a site address name a file of the folder the way the site request resolver finds it?
export function resolves(files, address) {
  const key = decodeURI(address.split(/[?#]/)[0]).replace(/^\/+/, '').replace(/\/+$/, '');
  const set = files instanceof Set ? files : new Set(files);
  return key === '' || set.has(key) || set.has(`${key}.html`) || set.has(`${key}/index.html`);
}

// GET without content coding (the development server would compress every answer anew).
export function getText(origin, address) {
  return new Promise((resolve, reject) => {
    http.get(`${origin}${address}`, { headers: { 'accept-encoding': 'identity' } }, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, body }));
    }).on('error', reject);
  });
}

// Fetches each address from quenlor-serve and sums up its markup, parsed by the browser.
export async function summarise(page, origin, addresses) {
  const out = [];
  for (let start = 0; start < addresses.length; start += 40) {
    const batch = addresses.slice(start, start + 40);
    const answers = [];
    for (const address of batch) answers.push(await getText(origin, address));  // one at a time: the server is quickest so
    const summaries = await summariseTexts(page, batch.map((address, i) => ({ address, ...answers[i] })));
    for (const summary of summaries) {
      summary.menu = summary.menu.map((line) => {
        const [id, cls, href, target, aria, depth, sub, text] = line.split('\u0001');
        return { id, cls, href, target: target || null, aria: aria || null, depth: Number(depth), sub: sub === '1', text };
      });
    }
    out.push(...summaries);
  }
  return out;
}

function summariseTexts(page, answers) {
  return page.evaluate(async (list) => {
    const attr = (el, name) => (el ? el.getAttribute(name) : null);
    const out = [];
    for (const { address, status, body } of list) {
      const response = { status };
      const doc = new DOMParser().parseFromString(body, 'text/html');
      const section = doc.querySelector('section.normal.markdown-section');
      const sectionH1 = section?.querySelector(':scope > h1');
      const update = section?.querySelector('.sa-last-update-time');
      out.push({
        address,
        status: response.status,
        lang: doc.documentElement.getAttribute('lang'),
        head: [...doc.head.children].map((el) => {
          const key = el.getAttribute('name') || el.getAttribute('http-equiv') || el.getAttribute('rel') ||
            (el.hasAttribute('charset') ? 'charset' : '') || el.id;
          return `${el.tagName.toLowerCase()}:${key}:${el.getAttribute('content') ?? el.getAttribute('href') ?? el.getAttribute('src') ?? el.getAttribute('charset') ?? ''}`;
        }),
        title: doc.title,
        titleRaw: doc.querySelector('title')?.textContent,
        keywords: attr(doc.querySelector('meta[name="keywords"]'), 'content'),
        description: attr(doc.querySelector('meta[name="description"]'), 'content'),
        styleIds: [...doc.head.querySelectorAll('style')].map((s) => s.id),
        bodyScripts: [...doc.body.querySelectorAll('script')].map((s) => s.getAttribute('src')),
        inlineScripts: [...doc.querySelectorAll('script')].filter((s) => !s.src && s.textContent.trim()).length,
        menu: [...doc.querySelectorAll('ul.summary li')].map((li) => {
          const a = li.firstElementChild;
          let depth = 0;
          for (let e = li.parentElement; e && !e.classList.contains('summary'); e = e.parentElement) if (e.tagName === 'UL') depth++;
          // One string an entry: hundreds of thousands of small objects would be slow to hand over.
          return [li.id, li.className, attr(a, 'href'), attr(a, 'target'), attr(a, 'aria-current'), depth,
            li.lastElementChild?.matches('ul.sub-menu') ? 1 : 0, a?.textContent].join('\u0001');
        }),
        menuId: doc.querySelector('ul.summary')?.id,
        headerH1: {
          style: attr(doc.querySelector('.book-header .pull-right > h1'), 'style'),
          href: attr(doc.querySelector('.book-header .pull-right > h1 > a'), 'href'),
          text: doc.querySelector('.book-header .pull-right > h1')?.textContent,
        },
        sectionH1: sectionH1 && {
          id: sectionH1.id,
          text: sectionH1.textContent,
          anchor: attr(sectionH1.querySelector('a'), 'href'),
          anchorClass: attr(sectionH1.querySelector('a'), 'class'),
          icon: attr(sectionH1.querySelector('a'), 'data-anchorjs-icon'),
        },
        update: update && {
          text: update.textContent,
          followId: update.querySelector('a')?.id,
          followTarget: attr(update.querySelector('a'), 'target'),
          followHref: attr(update.querySelector('a'), 'href'),
        },
        list: [...(section?.querySelectorAll(':scope > ul > li.catli > a') ?? [])].map((a) => ({
          href: a.getAttribute('href'), text: a.textContent, title: a.getAttribute('title'), target: a.getAttribute('target'),
        })),
        pagination: [...(section?.querySelectorAll('.posts-nav > *') ?? [])].map((el) => ({
          cls: el.className, href: el.getAttribute('href'), text: el.textContent,
        })),
        paginationStyle: attr(section?.querySelector('.posts-nav'), 'style'),
        headings: [...(section?.querySelectorAll('h1, h2, h3, h4, h5, h6') ?? [])].slice(1).map((h) => ({
          tag: h.tagName, id: h.id, text: h.textContent, anchor: attr(h.querySelector('a.anchorjs-link'), 'href'),
        })),
        contentLinks: [...(section?.querySelectorAll('a') ?? [])].filter((a) => !a.classList.contains('anchorjs-link') && a.id !== 'app')
          .map((a) => ({ href: a.getAttribute('href'), target: a.getAttribute('target'), rel: a.getAttribute('rel') })),
        siteRefs: [...doc.querySelectorAll('[href], [src]')]
          .filter((el) => !el.closest('.posts-nav'))
          .map((el) => el.getAttribute('href') ?? el.getAttribute('src'))
          .filter((v) => v.startsWith('/')),
        paginationRefs: [...doc.querySelectorAll('.posts-nav [href]')].map((el) => el.getAttribute('href')),
        details: [...doc.querySelectorAll('details > summary')].map((s) => s.textContent),
        arrows: ['shangyige', 'xiayige'].map((id) => {
          const a = doc.getElementById(id);
          return a && { cls: a.className, href: a.getAttribute('href'), rel: a.getAttribute('rel'), target: a.getAttribute('target'), icon: a.querySelector('i')?.className };
        }),
        skeleton: ['#search-overlay > #close-search-btn', '#search-overlay > #search-container > #search',
          '.book > .book-summary > .logo > a.sa-logo', '.book-summary > #book-search-input > form > input#trigger-search',
          '.book-summary > nav.navbox > ul.summary', '.book-summary > .f_bq > a.gitbook-link',
          '.book > .book-body > .body-inner > .book-header[role="navigation"] > .pull-right > h1',
          '.body-inner > .page-wrapper[tabindex="-1"][role="main"] > .page-inner > section.normal.markdown-section',
          '.book-body > a#shangyige', '.book-body > a#xiayige'].filter((s) => !doc.querySelector(s)),
      });
    }
    return out;
  }, answers);
}
