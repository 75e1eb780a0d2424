// Draws the application icons: an open book on a rounded teal tile with a golden bookmark.
// Writes 32x32.png, 128x128.png, 128x128@2x.png and icon.ico (16-256 px) next to this script.
// Run with `node icons/draw_icons.mjs`; the outputs are committed.
// `node icons/draw_icons.mjs --hicolor DIR` instead writes the icon in every size of the hicolor
// theme as DIR/<N>x<N>/apps/com.zelk.desktop.png (the release step's packages use it).
import { deflateSync } from 'node:zlib';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// Shapes in a unit square (0..1, y down); each answers whether a point is inside.
function roundedRect(x0, y0, x1, y1, r) {
  return (x, y) => {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const cx = Math.min(Math.max(x, x0 + r), x1 - r);
    const cy = Math.min(Math.max(y, y0 + r), y1 - r);
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
  };
}
function polygon(points) {
  return (x, y) => {
    let inside = false;
    for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
      const [xi, yi] = points[i];
      const [xj, yj] = points[j];
      if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  };
}
// A page: its outer edge bows upward like an open book's.
function page(left) {
  const pts = [];
  const steps = 24;
  const [xa, xb] = left ? [0.17, 0.5] : [0.5, 0.83];
  for (let i = 0; i <= steps; i++) {
    const x = xa + ((xb - xa) * i) / steps;
    const t = left ? 1 - i / steps : i / steps;
    pts.push([x, 0.3 - 0.05 * Math.sin(Math.PI * t * 0.9) + (1 - t) * 0.03]);
  }
  for (let i = steps; i >= 0; i--) {
    const x = xa + ((xb - xa) * i) / steps;
    const t = left ? 1 - i / steps : i / steps;
    pts.push([x, 0.74 - 0.04 * Math.sin(Math.PI * t * 0.9) + (1 - t) * 0.03]);
  }
  return polygon(pts);
}
function line(x0, x1, y, thickness, left) {
  return (x, y2) => {
    if (x < x0 || x > x1) return false;
    const t = left ? (0.5 - x) / 0.33 : (x - 0.5) / 0.33;
    const bow = -0.05 * Math.sin(Math.PI * t * 0.9) + (1 - t) * 0.03;
    return Math.abs(y2 - (y + bow)) <= thickness / 2;
  };
}

const layers = [
  { shape: roundedRect(0.04, 0.04, 0.96, 0.96, 0.2), color: [21, 94, 99, 255] },
  { shape: roundedRect(0.04, 0.55, 0.96, 0.96, 0.2), color: [16, 78, 83, 255] },
  { shape: page(true), color: [250, 246, 236, 255] },
  { shape: page(false), color: [255, 252, 245, 255] },
  { shape: polygon([[0.49, 0.27], [0.51, 0.27], [0.51, 0.76], [0.49, 0.76]]), color: [190, 180, 160, 255] },
  ...[0.4, 0.48, 0.56, 0.64].flatMap((y) => [
    { shape: line(0.23, 0.45, y, 0.022, true), color: [120, 130, 135, 255] },
    { shape: line(0.55, 0.77, y, 0.022, false), color: [120, 130, 135, 255] },
  ]),
  { shape: polygon([[0.62, 0.22], [0.7, 0.22], [0.7, 0.45], [0.66, 0.41], [0.62, 0.45]]), color: [226, 170, 52, 255] },
];

function render(size) {
  const samples = 4;
  const pixels = Buffer.alloc(size * size * 4);
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const x = (px + (sx + 0.5) / samples) / size;
          const y = (py + (sy + 0.5) / samples) / size;
          let color = [0, 0, 0, 0];
          for (const layer of layers) if (layer.shape(x, y)) color = layer.color;
          // Premultiplied sums keep the tile's edge clean against any background.
          sum[0] += (color[0] * color[3]) / 255;
          sum[1] += (color[1] * color[3]) / 255;
          sum[2] += (color[2] * color[3]) / 255;
          sum[3] += color[3];
        }
      }
      const n = samples * samples;
      const alpha = sum[3] / n;
      const at = (py * size + px) * 4;
      for (let c = 0; c < 3; c++) pixels[at + c] = alpha ? Math.round(((sum[c] / n) * 255) / alpha) : 0;
      pixels[at + 3] = Math.round(alpha);
    }
  }
  return pixels;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}
function png(size) {
  const pixels = render(size);
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) pixels.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);  // 8-bit RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
function ico(sizes) {
  const images = sizes.map(png);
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

// Up to 256 px, the largest size the committed icons have; 512 would double the drawing time.
const kHicolorSizes = [16, 22, 24, 32, 36, 48, 64, 72, 96, 128, 192, 256];

if (process.argv[2] === '--hicolor') {
  const out = process.argv[3];
  if (!out) throw new Error('usage: draw_icons.mjs --hicolor DIR');
  for (const size of kHicolorSizes) {
    const folder = path.join(out, `${size}x${size}`, 'apps');
    mkdirSync(folder, { recursive: true });
    writeFileSync(path.join(folder, 'com.zelk.desktop.png'), png(size));
  }
  process.exit(0);
}

writeFileSync(path.join(here, '32x32.png'), png(32));
writeFileSync(path.join(here, '128x128.png'), png(128));
writeFileSync(path.join(here, '128x128@2x.png'), png(256));
writeFileSync(path.join(here, 'icon.ico'), ico([16, 24, 32, 48, 64, 256]));
