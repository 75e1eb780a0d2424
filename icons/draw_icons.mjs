// Draws the application icons from the site's logo (site/theme/logo.svg: a sun over an open
// book), so that the program, its menu entry and its installer show the picture the reader sees
// in the site. Chromium rasterises the SVG at each size with a transparent background.
// Writes 32x32.png, 128x128.png, 128x128@2x.png and icon.ico (16-256 px) next to this script.
// Run with `node icons/draw_icons.mjs`; the outputs are committed.
// `node icons/draw_icons.mjs --hicolor DIR` instead writes the icon in every size of the hicolor
// theme as DIR/<N>x<N>/apps/com.zelk.desktop.png (the release step's packages use it).
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const logo = readFileSync(path.join(here, '..', 'site', 'theme', 'logo.svg'));
// The browser driver the site tests install (tests/package-lock.json).
const { chromium } = createRequire(path.join(here, '..', 'tests', 'package.json'))('playwright-core');

const browser = await chromium.launch({ executablePath: process.env.QUENLOR_CHROMIUM || '/usr/bin/chromium' });
const page = await browser.newPage({ deviceScaleFactor: 1 });
const drawn = new Map();

async function png(size) {
  if (!drawn.has(size)) {
    await page.setViewportSize({ width: size, height: size });
    await page.setContent(
      '<html style="margin:0;background:transparent"><body style="margin:0">' +
        `<img style="display:block;width:${size}px;height:${size}px" ` +
        `src="data:image/svg+xml;base64,${logo.toString('base64')}"></body></html>`);
    await page.waitForFunction(() => document.images[0].complete);
    drawn.set(size, await page.screenshot({ omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } }));
  }
  return drawn.get(size);
}

async function ico(sizes) {
  const images = [];
  for (const size of sizes) images.push(await png(size));
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach((image, i) => {
    const at = 6 + 16 * i;
    header[at] = sizes[i] >= 256 ? 0 : sizes[i];
    header[at + 1] = sizes[i] >= 256 ? 0 : sizes[i];
    header.writeUInt16LE(1, at + 4);
    header.writeUInt16LE(32, at + 6);
    header.writeUInt32LE(image.length, at + 8);
    header.writeUInt32LE(offset, at + 12);
    offset += image.length;
  });
  return Buffer.concat([header, ...images]);
}

// Up to 256 px, the largest size the committed icons have.
const kHicolorSizes = [16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256];

try {
  if (process.argv[2] === '--hicolor') {
    const out = process.argv[3];
    if (!out) throw new Error('usage: draw_icons.mjs --hicolor DIR');
    for (const size of kHicolorSizes) {
      const folder = path.join(out, `${size}x${size}`, 'apps');
      mkdirSync(folder, { recursive: true });
      writeFileSync(path.join(folder, 'com.zelk.desktop.png'), await png(size));
    }
  } else {
    writeFileSync(path.join(here, '32x32.png'), await png(32));
    writeFileSync(path.join(here, '128x128.png'), await png(128));
    writeFileSync(path.join(here, '128x128@2x.png'), await png(256));
    writeFileSync(path.join(here, 'icon.ico'), await ico([16, 24, 32, 48, 64, 256]));
  }
} finally {
  await browser.close();
}
