#!/usr/bin/env node
// Stores the search bundle's data files unpacked. The indexer writes its metadata, index
// chunks, page data and WebAssembly gzip-compressed, and the engine inflates each one in
// JavaScript after fetching it: on the first search of a page, with the inflater not yet
// compiled, that is a good part of the wait. Every such file holds the engine's signature
// "pagefind_dcd" at the start of its unpacked bytes, and the engine takes a file that already
// starts with it as it is. The site store compresses every file anyway (better than gzip does
// on these), so the reader's download and store do not grow.
//
//   search_unpack.mjs BUNDLE_DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [bundleDir] = process.argv.slice(2);
if (!bundleDir) {
  console.error('usage: search_unpack.mjs BUNDLE_DIR');
  process.exit(2);
}

const SIGNATURE = Buffer.from('pagefind_dcd');
const isData = (name) => /\.pf_(meta|index|fragment|filter)$/.test(name) || /^wasm\..*\.pagefind$/.test(name);

function unpack(file) {
  const stored = fs.readFileSync(file);
  if (stored.subarray(0, SIGNATURE.length).equals(SIGNATURE)) return;  // unpacked already
  let unpacked;
  try {
    unpacked = zlib.gunzipSync(stored);
  } catch (error) {
    throw new Error(`${file}: not a gzip stream (${error.message})`);
  }
  if (!unpacked.subarray(0, SIGNATURE.length).equals(SIGNATURE)) {
    throw new Error(`${file}: the unpacked bytes lack the search engine's signature`);
  }
  fs.writeFileSync(file, unpacked);
}

let count = 0;
const walk = (dir) => {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) walk(full);
    else if (isData(entry.name)) { unpack(full); count++; }
  }
};
try {
  walk(bundleDir);
} catch (error) {
  console.error(`search_unpack: ${error.message}`);
  process.exit(1);
}
if (count === 0) {
  console.error(`search_unpack: no search data file in ${bundleDir}`);
  process.exit(1);
}
