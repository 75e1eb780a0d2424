// The script a page of the site makes the engine parse before it can paint, read from the site
// folder as it is served: every script element that is not async (classic scripts in order,
// deferred ones and modules before the document-ready event, after which the reader paints a
// page it received whole), the module preloads, and the modules those import statically,
// transitively. Dynamic import() loads later and is left out. A script is the site's own unless
// it is the search kit's (/pagefind/) or a copy of a web library: byte for byte a file of the
// site's npm packages.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { siteFile } from './common.mjs';

const packages = fileURLToPath(new URL('../../site/node_modules', import.meta.url));
const SCRIPT_TAG = /<script\b([^>]*)>([\s\S]*?)<\/script>/gi;
const PRELOAD_TAG = /<link\b[^>]*\brel=["']?modulepreload["']?[^>]*>/gi;
const STATIC_IMPORT = /(?:^|[^\w$.])(?:import|export)\s*(?:[\w$*{}\s,]+?\s*from\s*)?["']([^"']+)["']/g;

const attribute = (attributes, name) => {
  const found = attributes.match(new RegExp(`\\b${name}(?:\\s*=\\s*("[^"]*"|'[^']*'|[^\\s>]+))?`, 'i'));
  if (!found) return null;
  return (found[1] || '').replace(/^["']|["']$/g, '');
};

const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The digests of the npm packages' files of the given sizes (sizes first: hashing every file
// of node_modules would take long).
function libraryDigests(sizes) {
  const digests = new Set();
  const visit = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) visit(file);
      else if (entry.isFile() && sizes.has(fs.statSync(file).size)) digests.add(digest(fs.readFileSync(file)));
    }
  };
  if (fs.existsSync(packages)) visit(packages);
  return digests;
}

// For the page at the address path `page` (like "/a/b.html") of the site folder `siteDir`: the
// scripts parsed before the first paint, in order, each { name, bytes, own }; inline scripts are
// named "inline".
export function scriptsBeforePaint(siteDir, page) {
  const html = fs.readFileSync(path.join(siteDir, siteFile(siteDir, page)), 'utf8');
  const found = [];
  const seen = new Set();
  const addFile = (address, from, module) => {
    const url = new URL(address, `http://site${from}`);
    if (url.host !== 'site' || seen.has(url.pathname)) return;
    seen.add(url.pathname);
    const file = path.join(siteDir, decodeURIComponent(url.pathname));
    if (!fs.existsSync(file)) return;
    const bytes = fs.readFileSync(file);
    found.push({ name: url.pathname, bytes, own: !url.pathname.startsWith('/pagefind/') });
    if (!module) return;
    for (const [, imported] of bytes.toString('utf8').matchAll(STATIC_IMPORT)) {
      if (/^(\.{0,2}\/)/.test(imported)) addFile(imported, url.pathname, true);
    }
  };
  for (const [, attributes, body] of html.matchAll(SCRIPT_TAG)) {
    if (attribute(attributes, 'async') !== null) continue;
    const type = (attribute(attributes, 'type') || '').toLowerCase();
    const module = type === 'module';
    if (type && !module && !/javascript|ecmascript/.test(type)) continue;  // data, templates
    const src = attribute(attributes, 'src');
    if (src) addFile(src, page, module);
    else if (body.trim()) found.push({ name: 'inline', bytes: Buffer.from(body), own: true });
  }
  for (const [tag] of html.matchAll(PRELOAD_TAG)) {
    const href = attribute(tag.slice(5), 'href');
    if (href) addFile(href, page, true);
  }
  const libraries = libraryDigests(new Set(found.filter((s) => s.own).map((s) => s.bytes.length)));
  return found.map(({ name, bytes, own }) => ({ name, bytes: bytes.length, own: own && !libraries.has(digest(bytes)) }));
}
