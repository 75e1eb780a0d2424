// What the site benches share: the median they report, and the shader cache of the web views
// they start in the reader's or MiniBrowser's window, the machine's load, and the second builds
// of the reader that benches measure against.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Under Xvfb the web views draw in software, with shaders that Mesa compiles on first use and
// keeps under the user's cache folder, which every fresh home of the harness empties: each
// session would then wait 0.7–2 s on some frame (the search overlay's blur, a page) for a
// compile that a reader's machine did once. The web views started after this call share a
// cache kept across bench sessions in the build folder `buildDir` instead.
export function keepShaderCache(buildDir) {
  process.env.MESA_SHADER_CACHE_DIR ||= `${buildDir}/bench-shader-cache`;
}

// The load average of the last minute, to print beside a run's figures: other work on the
// machine moves every ratio.
export const loadAverage = () => os.loadavg()[0].toFixed(1);

// The site folder that the build `buildDir` packed into its reader.
export function packedSiteDir(buildDir) {
  const cache = fs.readFileSync(path.join(buildDir, 'CMakeCache.txt'), 'utf8');
  const dir = cache.match(/^QUENLOR_PACKED_SITE_DIR:INTERNAL=(.*)$/m)?.[1];
  if (!dir) throw new Error(`${buildDir} names no packed site folder in its CMakeCache.txt`);
  return dir;
}

// The file of the site folder `siteDir` that the reader answers the address path `address`
// with, as its store resolves it: the path itself, else with ".html", else its folder's
// index.html.
export function siteFile(siteDir, address) {
  const file = path.join(siteDir, decodeURIComponent(address).replace(/\/+$/, '') || 'index.html');
  const isFile = (candidate) => fs.statSync(candidate, { throwIfNoEntry: false })?.isFile();
  const found = [file, `${file}.html`, path.join(file, 'index.html')].find(isFile);
  if (!found) throw new Error(`the site folder ${siteDir} has no file for ${address}`);
  return path.relative(siteDir, found);
}

// A copy of the site folder `source` in `folder` (emptied first) with the pages of `replaced`
// (a Map from an address path, like "/a/b.html", to the page's new text). The other files are
// hard links to the source's.
export function siteCopy(source, folder, replaced = new Map()) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  execFileSync('cp', ['-al', `${source}/.`, folder]);
  for (const [address, text] of replaced) {
    const target = path.join(folder, siteFile(source, address));
    fs.rmSync(target, { force: true });  // unlink first: the source's copy shares the inode
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, text);
  }
}

// A second build of the reader with the settings of the build `reference` and the site folder
// `site` (bench/second_build.sh); returns the path of its reader.
export function secondBuild(reference, site, out) {
  const script = fileURLToPath(new URL('../second_build.sh', import.meta.url));
  execFileSync(script, [reference, site, out], { stdio: ['ignore', 'inherit', 'inherit'] });
  return path.join(out, 'quenlor');
}
