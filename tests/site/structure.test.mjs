// The generated reading site as a whole: which pages exist, and what every page carries, read
// through quenlor-serve from the compiled-in store.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openSite, buildDir } from './harness.mjs';
import { packedSiteDir, listFiles, classifyPages, resolves, summarise } from './site_pages.mjs';

const cacheValue = (name) =>
  fs.readFileSync(path.join(buildDir, 'CMakeCache.txt'), 'utf8').match(new RegExp(`^${name}:[A-Z]+=(.*)$`, 'm'))?.[1];
const notesUrl = cacheValue('QUENLOR_SITE_NOTES_URL');
const hymnsUrl = cacheValue('QUENLOR_SITE_HYMNS_URL');

let site, root, files, pages, byAddress, home;
before(async () => {
  root = packedSiteDir();
  files = listFiles(root);
  pages = classifyPages(files);
  site = await openSite();
  const page = await site.newPage();
  const summaries = await summarise(page, site.origin, pages.map((p) => p.address));
  byAddress = new Map(summaries.map((s, i) => [s.address, { ...pages[i], ...s }]));
  home = byAddress.get('/');
}, { timeout: 300000 });
after(async () => { await site?.close(); });

const ofKind = (kind) => [...byAddress.values()].filter((p) => p.kind === kind);
const count = (list, predicate) => list.filter(predicate).length;

test('the site holds 583 pages in the kinds and numbers of the address table, and its search bundle', () => {
  const counts = {};
  for (const p of pages) counts[p.kind] = (counts[p.kind] ?? 0) + 1;
  assert.deepEqual(counts, {
    'home': 1, 'lessons': 1, 'lessons-page': 5, 'series': 8, 'series-page': 15, 'group': 66, 'group-copy': 66,
    'day': 396, 'hymns': 1, 'collection': 3, 'collection-copy': 3, 'hymn': 18,
  });
  assert.deepEqual(ofKind('lessons-page').map((p) => p.address).sort(),
    ['/zelk/page/2', '/zelk/page/20', '/zelk/page/3', '/zelk/page/4', '/zelk/page/5']);
  const groupsPerSeries = ofKind('series').sort((a, b) => a.address.localeCompare(b.address))
    .map((s) => count(ofKind('group'), (g) => g.address.startsWith(`${s.address}/`)));
  assert.deepEqual(groupsPerSeries, [8, 6, 12, 9, 6, 12, 5, 8]);
  for (const s of ofKind('series')) {  // pages 2 up to the ceiling of its day pages over 20
    const days = count(ofKind('day'), (d) => d.address.startsWith(`${s.address}/`));
    assert.equal(count(ofKind('series-page'), (p) => p.address.startsWith(`${s.address}/page/`)), Math.ceil(days / 20) - 1);
  }
  for (const g of ofKind('group')) assert.equal(count(ofKind('day'), (d) => d.address.startsWith(`${g.address}/`)), 6, g.address);
  assert.deepEqual(['dabenshige', 'yingshizhongyi', 'buchongbenshige']
    .map((c) => count(ofKind('hymn'), (h) => h.address.startsWith(`/shige/${c}/`))), [11, 2, 5]);

  const theme = 'static/themes/o/';
  for (const f of ['style.css', 'website.css', 'css/bootstrap.css', 'logo.svg', 'logo.png', 'js/js.js', 'js/book.js', 'js/theme.js',
    'js/bootstrap.js', 'js/fontsettings.js', 'js/jquery.min.js', 'js/full.js', 'fonts/fontawesome-webfont.woff2',
    'fonts/fontawesome-webfont.woff', 'fonts/fontawesome-webfont.ttf', 'fonts/fontawesome-webfont.eot', 'fonts/FontAwesome.otf']) {
    assert.ok(files.includes(theme + f), f);
  }
  const style = fs.readFileSync(path.join(root, theme, 'style.css'), 'utf8');
  assert.match(style, /^\/\*! normalize\.css/);
  assert.ok(style.includes("url('fonts/fontawesome-webfont.woff2?v=4.5.0')") && !style.includes('fonts/fontawesome/'));
  assert.ok(style.indexOf('.sa-last-update-time') > style.indexOf('.fa-angle-left'), 'the site rules come last');
  const png = fs.readFileSync(path.join(root, theme, 'logo.png'));
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [200, 200]);

  const entry = JSON.parse(fs.readFileSync(path.join(root, 'pagefind/pagefind-entry.json'), 'utf8'));
  assert.equal(entry.version, '1.5.0');
  assert.deepEqual(Object.keys(entry.languages), ['zh-cn']);
  assert.equal(entry.languages['zh-cn'].page_count, 583);
  assert.equal(count(files, (f) => f.startsWith('pagefind/fragment/zh-cn_') && f.endsWith('.pf_fragment')), 583);
  for (const f of ['pagefind/pagefind-ui.js', 'pagefind/pagefind-ui.css', 'pagefind/pagefind.js', 'pagefind/pagefind-worker.js',
    'pagefind/wasm.unknown.pagefind', `pagefind/pagefind.${entry.languages['zh-cn'].hash}.pf_meta`]) {
    assert.ok(files.includes(f), f);
  }
  // Stored as the kit wrote them, gzip streams, which the site's server answers as such.
  const data = files.filter((f) => f.startsWith('pagefind/') && /\.pf_\w+$|\/wasm\.[^/]*\.pagefind$/.test(f));
  assert.ok(data.length > 583, 'metadata, index chunks, page data and WebAssembly');
  for (const f of data) {
    assert.deepEqual([...fs.readFileSync(path.join(root, f)).subarray(0, 3)], [0x1f, 0x8b, 0x08], f);
  }
});

test('every page has the template: head order, inline styles, skeleton, scripts and arrows', () => {
  const headStart = [
    'meta:charset:utf-8', 'meta:X-UA-Compatible:IE=edge', 'meta:viewport:width=device-width, initial-scale=1',
    'meta:renderer:webkit', 'link:icon:/static/themes/o/logo.png',
  ];
  const headMiddle = [
    'link:stylesheet:/static/themes/o/style.css', 'link:stylesheet:/static/themes/o/css/bootstrap.css',
    'link:stylesheet:/static/themes/o/website.css', 'script::/static/themes/o/js/early.js',
    'script::/static/themes/o/js/jquery.min.js',
    'link:stylesheet:/pagefind/pagefind-ui.css', 'script::/pagefind/pagefind-ui.js', 'meta:robots:max-image-preview:large',
  ];
  const kinds = ['paragraph', 'heading', 'list', 'details', 'audio', 'image', 'video'];
  const styleUse = Object.fromEntries(kinds.map((k) => [k, 0]));
  for (const p of byAddress.values()) {
    assert.equal(p.status, 200, p.address);
    assert.equal(p.lang, 'zh-CN');
    assert.deepEqual(p.head.slice(0, 5), headStart, p.address);
    assert.match(p.head[5], /^title::/);
    assert.match(p.head[6], /^meta:keywords:/);
    assert.match(p.head[7], /^meta:description:/);
    assert.deepEqual(p.head.slice(8, 16), headMiddle, p.address);
    assert.ok(p.head.slice(16).every((h) => h.startsWith('style:')), p.address);
    assert.equal(p.styleIds[0], 'wp-img-auto-sizes-contain-inline-css');
    assert.equal(p.styleIds.at(-1), 'global-styles-inline-css');
    const middle = p.styleIds.slice(1, -1).map((id) => id.match(/^wp-block-(\w+)-inline-css$/)?.[1]);
    assert.deepEqual(middle, kinds.filter((k) => middle.includes(k)), p.address);
    for (const k of middle) styleUse[k]++;
    assert.deepEqual(p.skeleton, [], p.address);
    assert.deepEqual(p.bodyScripts, ['/static/themes/o/js/js.js', '/static/themes/o/js/book.js', '/static/themes/o/js/theme.js',
      '/static/themes/o/js/bootstrap.js', '/static/themes/o/js/fontsettings.js']);
    assert.equal(p.inlineScripts, 0);
    assert.deepEqual(p.arrows, [
      { cls: 'navigation navigation-prev', href: '', rel: 'nofollow', target: '_self', icon: 'fa fa-angle-left' },
      { cls: 'navigation navigation-next', href: '', rel: 'nofollow', target: '_self', icon: 'fa fa-angle-right' },
    ]);
    assert.deepEqual(p.headerH1, { style: 'display: none;', href: p.address, text: p.sectionH1.text });
    assert.equal(p.sectionH1.id, p.sectionH1.text);
    assert.equal(p.sectionH1.anchor, `#${encodeURIComponent(p.sectionH1.text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`)}`);
    assert.equal(p.sectionH1.anchorClass, 'anchorjs-link ');
    assert.equal(p.sectionH1.icon, '');
    assert.equal(p.update.followId, 'app');
    assert.equal(p.update.followTarget, '_blank');
    assert.equal(p.update.followHref, home.update.followHref);
    assert.match(p.update.followHref, /^https:\/\//);
  }
  // Every page's paragraphs and headings, and the rarer blocks only where the content has them.
  assert.equal(styleUse.paragraph, 415);
  assert.equal(styleUse.details, 148);
  assert.equal(styleUse.audio + styleUse.video, 18);
  assert.equal(styleUse.video, 1);
});

test('titles, update lines, descriptions and keywords follow the page kind', () => {
  const siteTitle = home.titleRaw.trimEnd();
  assert.equal(home.titleRaw, `${siteTitle}   `);
  assert.match(siteTitle, /^Quenlor – \S/);
  const articleStamp = /^最后更新于：\d{4}年\d{2}月\d{2}日 \d{2}:\d{2}:\d{2} 点关注不迷路$/;
  const listStamp = /^最后更新于：\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} 点关注不迷路$/;
  for (const p of byAddress.values()) {
    const name = p.sectionH1.text;
    const pageNumber = Number(p.address.match(/\/page\/(\d+)$/)?.[1] ?? 1);
    if (p.kind === 'home') continue;
    if (['day', 'hymn'].includes(p.kind)) {
      assert.equal(p.titleRaw, `${name} - ${siteTitle}`);
      assert.match(p.update.text, articleStamp);
      assert.ok(p.description.length > 0 && [...p.description].length <= 140, p.address);
      if (p.kind === 'day') assert.ok([...p.description].length >= 113, `${p.address}: ${p.description}`);
    } else {
      assert.equal(p.titleRaw, pageNumber >= 2 ? `${name} - 第${pageNumber}页 - ${siteTitle}` : `${name} - ${siteTitle}`);
      assert.match(p.update.text, listStamp);
      assert.equal(p.description, '');
    }
    assert.equal(p.keywords, '');
  }
  assert.match(home.update.text, articleStamp);
  assert.ok(home.keywords.length > 0);
  assert.equal(home.description, byAddress.get('/').description);
  for (const d of ofKind('day')) assert.match(d.sectionH1.text, /^(周[一二三四五六]（.+）|（周[一二三四五六]）.+)$/);
  for (const g of ofKind('group')) assert.match(g.sectionH1.text, /^第\d{2}篇（.+）$/);
  for (const s of ofKind('series')) assert.match(s.sectionH1.text, new RegExp(`^${s.address.slice(6, 13)} \\S`));
  for (const h of ofKind('hymn')) assert.match(h.sectionH1.text, /^[DEB]\d+ \S/);
});

test('the menu has 472 entries in the same order on every page, with the current markers of the page kind', () => {
  const menu = home.menu;
  assert.equal(menu.length, 472);
  assert.equal(home.menuId, 'menu-Quenlor');
  const series = menu.filter((e) => e.depth === 0 && e.sub);
  assert.deepEqual(series.map((e) => e.href), ofKind('series').map((s) => s.address).sort().reverse(), 'series newest first');
  assert.deepEqual(menu.slice(-2).map((e) => [e.depth, e.target, e.href.startsWith(notesUrl)]), [[0, '_blank', true], [0, '_blank', true]]);
  const category = 'menu-item-type-taxonomy menu-item-object-category';
  const post = 'menu-item-type-post_type menu-item-object-post';
  const custom = 'menu-item-type-custom menu-item-object-custom';
  for (const e of menu) {
    const n = e.id.replace('menu-item-', '');
    const type = e.depth === 2 ? post : e.sub ? category : custom;
    assert.equal(e.cls, `menu-item ${type}${e.sub ? ' menu-item-has-children' : ''} menu-item-${n}`);
    assert.ok(e.depth < 2 || e.href.endsWith('.html'));
  }
  // Groups in ascending number below their series, six days below each group.
  for (let i = 0; i < menu.length; i++) {
    if (menu[i].depth === 1) assert.deepEqual(menu.slice(i + 1, i + 7).map((e) => e.depth), [2, 2, 2, 2, 2, 2]);
  }

  const strip = (cls) => cls.replace(/ current-[a-z-]+/g, '');
  const markers = (p) => p.menu.filter((e) => /current-/.test(e.cls))
    .map((e) => [e.href, e.cls.match(/current-[a-z-]+/g).join(' '), e.aria]);
  for (const p of byAddress.values()) {
    assert.deepEqual(p.menu.map((e) => [e.id, strip(e.cls), e.href, e.text]),
      menu.map((e) => [e.id, e.cls, e.href, e.text]), p.address);
    const series = p.address.match(/^\/zelk\/[^/]+/)?.[0];
    const group = p.address.match(/^\/zelk\/[^/]+\/[^/]+-\d{2}/)?.[0];
    if (p.kind === 'day') {
      assert.deepEqual(markers(p), [
        [series, 'current-post-ancestor current-menu-ancestor', null],
        [group, 'current-post-ancestor current-menu-ancestor current-menu-parent current-post-parent', null],
        [p.address, 'current-menu-item', 'page'],
      ], p.address);
    } else if (p.kind === 'group' || p.kind === 'group-copy') {
      assert.deepEqual(markers(p), [
        [series, 'current-category-ancestor current-menu-ancestor current-menu-parent current-category-parent', null],
        [group, 'current-menu-item', 'page'],
      ], p.address);
    } else if (p.kind === 'series' || p.kind === 'series-page') {
      assert.deepEqual(markers(p), [[series, 'current-menu-item', 'page']], p.address);
    } else {
      assert.deepEqual(markers(p), [], p.address);
    }
  }
});

test('list pages list their children in order, with hidden pagination', () => {
  const names = (list) => list.map((i) => i.text);
  const lessons = byAddress.get('/zelk');
  assert.deepEqual(lessons.list.map((i) => i.href), ofKind('series').map((s) => s.address).sort());
  for (const s of ofKind('series')) {
    assert.deepEqual(s.list.map((i) => i.href), ofKind('group').map((g) => g.address).filter((a) => a.startsWith(`${s.address}/`)).sort());
    assert.deepEqual(s.list.map((i) => i.text), s.list.map((i) => byAddress.get(i.href).sectionH1.text));
  }
  for (const g of ofKind('group')) {
    const days = g.list.map((i) => byAddress.get(i.href).sectionH1.text);
    assert.deepEqual(names(g.list), days);
    assert.deepEqual(g.list.map((i) => i.title), days);
    assert.deepEqual(days.map((d) => d.match(/周./)[0]), ['周一', '周二', '周三', '周四', '周五', '周六']);
    const ids = g.list.map((i) => Number(i.href.match(/(\d+)\.html$/)[1]));
    assert.deepEqual(ids, [...ids].sort((a, b) => a - b));
    assert.deepEqual(byAddress.get(`${g.address}/page/1`).list, g.list);
  }
  assert.deepEqual(names(byAddress.get('/shige').list), ['大本诗歌', '英诗中译', '补充本诗歌']);
  for (const c of ofKind('collection')) {
    const ids = c.list.map((i) => Number(i.href.match(/(\d+)\.html$/)[1]));
    assert.deepEqual(ids, [...ids].sort((a, b) => a - b));
    assert.deepEqual(c.list.map((i) => i.title), names(c.list));
  }
  for (const p of byAddress.values()) {
    if (p.kind === 'home' || p.kind === 'day' || p.kind === 'hymn') continue;
    assert.ok(p.list.every((i) => i.target === '_self'));
    assert.equal(p.paginationStyle, 'display:none;');
    if (['group', 'group-copy', 'collection', 'collection-copy', 'hymns'].includes(p.kind)) assert.deepEqual(p.pagination, []);
  }
  const shown = (p) => p.pagination.map((i) => `${i.cls}|${i.href ?? ''}|${i.text}`);
  assert.deepEqual(shown(lessons), ['page-numbers current||1', 'page-numbers|/zelk/page/2|2', 'page-numbers|/zelk/page/3|3',
    'page-numbers dots||…', 'page-numbers|/zelk/page/20|20', 'next page-numbers|/zelk/page/2|>']);
  assert.deepEqual(shown(byAddress.get('/zelk/page/3')), ['prev page-numbers|/zelk/page/2|', 'page-numbers|/zelk/|1',
    'page-numbers|/zelk/page/2|2', 'page-numbers current||3', 'page-numbers|/zelk/page/4|4', 'page-numbers|/zelk/page/5|5',
    'page-numbers dots||…', 'page-numbers|/zelk/page/20|20', 'next page-numbers|/zelk/page/4|>']);
  const lastSeriesPage = ofKind('series-page').find((p) => p.address.endsWith('/page/2') &&
    !byAddress.has(p.address.replace(/2$/, '3')));
  assert.deepEqual(shown(lastSeriesPage).map((s) => s.split('|')[0]),
    ['prev page-numbers', 'page-numbers', 'page-numbers current']);
});

test('day and hymn pages carry the content blocks of their kind', () => {
  const days = ofKind('day');
  const parts = (p) => p.headings.filter((h) => h.text.startsWith('📖')).map((h) => `${h.tag}:${h.text}`);
  const forms = days.map((d) => parts(d).join(' '));
  assert.equal(count(forms, (f) => f === 'H2:📖纲目 H2:📖晨兴喂养 H2:📖信息选读'), 393);
  assert.equal(count(forms, (f) => f === 'H1:📖纲目 H1:📖晨兴喂养 H1:📖信息选读'), 2);
  assert.equal(count(forms, (f) => f === 'H2:📖晨兴喂养 H2:📖信息选读'), 1);
  assert.equal(count(days, (d) => d.details.length > 0), 148);
  assert.ok(days.every((d) => d.details.every((s) => s === '📖 经文')));
  for (const p of [...days, ...ofKind('hymn'), home]) {
    for (const h of p.headings) {
      assert.equal(h.id, encodeURIComponent(h.text.trim()).toLowerCase().replace(/%20/g, '-'), p.address);
      assert.equal(h.anchor, `#${h.id}`);
    }
    for (const link of p.contentLinks) {
      const outside = /^https?:/.test(link.href);
      assert.equal(link.rel, outside ? 'nofollow' : null, `${p.address} ${link.href}`);
      const toNotes = p.kind === 'home' && link.href.startsWith(notesUrl) && link.target === '_blank';
      assert.equal(link.target, toNotes ? '_blank' : '_self', `${p.address} ${link.href}`);
    }
  }
  const hymnLinks = home.contentLinks.filter((l) => !l.href.startsWith('/zelk'));
  assert.equal(count(hymnLinks, (l) => l.href.startsWith('/shige/')), 18);
  assert.equal(count(hymnLinks, (l) => l.href.startsWith(hymnsUrl)), 25);
  assert.equal(count(hymnLinks, (l) => l.href.startsWith(notesUrl) && l.target === '_blank'), 23);
  assert.equal(count(hymnLinks, (l) => l.href.startsWith(notesUrl) && l.target === '_self'), 2);
});

test('no page refers to a site address that does not exist, pagination of the lessons section aside', () => {
  const fileSet = new Set(files);
  const missing = new Set();
  for (const p of byAddress.values()) {
    for (const ref of p.siteRefs) if (!resolves(fileSet, ref)) missing.add(`${p.address} → ${ref}`);
    const hidden = p.kind === 'lessons' || p.kind === 'lessons-page';
    for (const ref of p.paginationRefs) if (!hidden && !resolves(fileSet, ref)) missing.add(`${p.address} → ${ref}`);
  }
  assert.deepEqual([...missing], []);
  // The section's hidden pagination does link to pages it does not carry.
  assert.ok(byAddress.get('/zelk/page/5').paginationRefs.some((ref) => !resolves(fileSet, ref)));
});

test('a category answers the same page with or without its trailing slash and with a query', async () => {
  const page = await site.newPage();
  const series = ofKind('series')[3].address;
  const group = ofKind('group')[10].address;
  const [plain, slash, query, copy, groupPage, missingPage] =
    await summarise(page, site.origin, [series, `${series}/`, `${series}?from=menu`, `${group}/page/1`, group, '/zelk/page/7']);
  for (const other of [slash, query]) assert.deepEqual({ ...other, address: '' }, { ...plain, address: '' });
  assert.deepEqual(copy.list, groupPage.list);
  assert.equal(copy.sectionH1.text, groupPage.sectionH1.text);
  assert.equal(missingPage.title, home.title, 'a page the site does not carry falls back to the home page');
});
