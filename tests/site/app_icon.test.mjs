// The application icon is the site's logo: every committed icon image (the PNGs the window and
// the packages use, and each image of icon.ico) shows the picture of site/theme/logo.svg at its
// size, compared pixel by pixel in Chromium.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser, repoRoot } from './harness.mjs';

let browser;
let page;

before(async () => {
  browser = await launchBrowser();
  page = await browser.newPage();
});

after(async () => {
  await browser?.close();
});

const dataUrl = (type, bytes) => `data:${type};base64,${bytes.toString('base64')}`;
const logo = dataUrl('image/svg+xml', fs.readFileSync(path.join(repoRoot, 'site', 'theme', 'logo.svg')));

// The PNG images of an icon file with their sizes, as its directory lists them.
function icoImages(bytes) {
  const images = [];
  for (let i = 0; i < bytes.readUInt16LE(4); i += 1) {
    const entry = 6 + 16 * i;
    const size = bytes[entry] || 256;
    const length = bytes.readUInt32LE(entry + 8);
    const offset = bytes.readUInt32LE(entry + 12);
    images.push({ name: `icon.ico ${size}px`, size, bytes: bytes.subarray(offset, offset + length) });
  }
  return images;
}

// The mean difference per colour channel (0-255, colours weighted by alpha) between the logo
// and `image` drawn at `size`.
function difference(image, size) {
  return page.evaluate(async ({ logoUrl, imageUrl, side }) => {
    const pixels = async (url) => {
      const img = new Image();
      img.src = url;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = side;
      canvas.height = side;
      const context = canvas.getContext('2d');
      context.drawImage(img, 0, 0, side, side);
      return context.getImageData(0, 0, side, side).data;
    };
    const [a, b] = await Promise.all([pixels(logoUrl), pixels(imageUrl)]);
    let sum = 0;
    for (let i = 0; i < a.length; i += 4) {
      for (let c = 0; c < 3; c += 1) sum += Math.abs((a[i + c] * a[i + 3]) / 255 - (b[i + c] * b[i + 3]) / 255);
      sum += Math.abs(a[i + 3] - b[i + 3]);
    }
    return sum / (side * side * 4);
  }, { logoUrl: logo, imageUrl: dataUrl('image/png', image), side: size });
}

test('every icon image is the site logo at its size', async () => {
  const icons = path.join(repoRoot, 'icons');
  const images = [
    { name: '32x32.png', size: 32 },
    { name: '128x128.png', size: 128 },
    { name: '128x128@2x.png', size: 256 },
  ].map((image) => ({ ...image, bytes: fs.readFileSync(path.join(icons, image.name)) }));
  images.push(...icoImages(fs.readFileSync(path.join(icons, 'icon.ico'))));
  assert.deepEqual(images.filter((i) => i.name.startsWith('icon.ico')).map((i) => i.size), [16, 24, 32, 48, 64, 256]);
  for (const image of images) {
    const mean = await difference(image.bytes, image.size);
    // Rasterisers differ by a level or two at the edges; another picture differs by tens.
    assert.ok(mean < 3, `${image.name}: mean difference ${mean.toFixed(2)} from the logo`);
  }
});
