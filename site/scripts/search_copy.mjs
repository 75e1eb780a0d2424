#!/usr/bin/env node
// Mirrors the site's pages into a folder for the search indexer, each with its sidebar menu
// emptied. The indexer leaves navigation out of the index anyway, so the index it writes from
// the copy is the same, byte for byte; but the menu is most of every page, and parsing it 583
// times was most of the indexing time.
//
// Only pages whose copy would change are written and pages that are gone are removed, and the
// stamp file is rewritten only when something changed: a build that changed no page's indexed
// part (a menu-only or theme-only edit) does not index again.
//
//   search_copy.mjs SITE_DIR COPY_DIR STAMP_FILE
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [siteDir, copyDir, stampFile] = process.argv.slice(2);
if (!siteDir || !copyDir || !stampFile) {
  console.error('usage: search_copy.mjs SITE_DIR COPY_DIR STAMP_FILE');
  process.exit(2);
}

const MENU = /(<nav class="navbox">)[\s\S]*?(<\/nav>)/;

function htmlFiles(root, skip) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        if (full !== skip) walk(full);
      } else if (entry.name.endsWith('.html')) {
        found.push(path.relative(root, full));
      }
    }
  };
  if (fs.existsSync(root)) walk(root);
  return found.sort();
}

// The search bundle itself is written into the site folder; it holds no page to index.
const pages = htmlFiles(siteDir, path.join(siteDir, 'pagefind'));
if (pages.length === 0) {
  console.error(`search_copy: no pages under ${siteDir}`);
  process.exit(1);
}
let changed = 0;
const digest = crypto.createHash('sha256');
for (const page of pages) {
  const text = fs.readFileSync(path.join(siteDir, page), 'utf8').replace(MENU, '$1$2');
  digest.update(page).update('\0').update(text).update('\0');
  const target = path.join(copyDir, page);
  let old = null;
  try { old = fs.readFileSync(target, 'utf8'); } catch { /* not copied yet */ }
  if (old !== text) {
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, text);
    changed += 1;
  }
}
const kept = new Set(pages);
for (const stale of htmlFiles(copyDir, null).filter((page) => !kept.has(page))) {
  fs.rmSync(path.join(copyDir, stale));
  changed += 1;
}

const stamp = `${digest.digest('hex')}\n`;
let oldStamp = null;
try { oldStamp = fs.readFileSync(stampFile, 'utf8'); } catch { /* first run */ }
if (oldStamp !== stamp) fs.writeFileSync(stampFile, stamp);
console.log(`search_copy: ${pages.length} pages, ${changed} changed${oldStamp === stamp ? ', index still current' : ''}`);
