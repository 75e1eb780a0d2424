// The reader's window as the X server shows it, read with xwd: what a reader sees, including
// what the web engine draws outside the page's own content (scroll bars) and the reader's
// dialogs over the page.
import { execFileSync } from 'node:child_process';

// The largest window titled "Quenlor" (the reader's dialogs share the title) and where it is on
// the screen: { id, left, top, width, height }.
export function readerWindow() {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  let best = null;
  for (const match of tree.matchAll(/^\s*(0x[0-9a-f]+) "Quenlor".*?\s(\d+)x(\d+)[+-]/gm)) {
    const area = Number(match[2]) * Number(match[3]);
    if (!best || area > best.area) best = { id: match[1], area };
  }
  if (!best) throw new Error('no window titled "Quenlor" on the display');
  const info = execFileSync('xwininfo', ['-id', best.id], { encoding: 'utf8' });
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s*(-?\\d+)`))[1]);
  return { id: best.id, left: field('Absolute upper-left X'), top: field('Absolute upper-left Y'),
    width: field('Width'), height: field('Height') };
}

// An image that xwd wrote: { width, height, rgb(x, y) → [r, g, b] }. The display is 24-bit
// TrueColor (the tests and scripts/screens start Xvfb so): xwd stores a window four bytes a
// pixel and the whole screen three.
function readXwd(image) {
  const headerSize = image.readUInt32BE(0);
  const width = image.readUInt32BE(16);
  const height = image.readUInt32BE(20);
  const bytesPerPixel = image.readUInt32BE(44) / 8;
  const bytesPerLine = image.readUInt32BE(48);
  const colourMapEntries = image.readUInt32BE(76);
  if (bytesPerPixel !== 3 && bytesPerPixel !== 4) throw new Error(`xwd gave ${bytesPerPixel * 8} bits a pixel; expected 24 or 32`);
  const start = headerSize + colourMapEntries * 12;
  return {
    width,
    height,
    rgb(x, y) {
      const value = image.readUIntLE(start + y * bytesPerLine + x * bytesPerPixel, 3);
      return [(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff];
    },
  };
}

const xwd = (...args) => readXwd(execFileSync('xwd', [...args, '-silent'], { maxBuffer: 64 << 20 }));

// The reader's main window alone.
export function readerWindowImage() {
  return xwd('-id', readerWindow().id);
}

// The screen where the reader's main window is, with whatever lies over it (its dialogs).
export function readerScreenImage() {
  const where = readerWindow();
  const screen = xwd('-root');
  const left = Math.max(0, where.left);
  const top = Math.max(0, where.top);
  return {
    width: Math.min(where.width, screen.width - left),
    height: Math.min(where.height, screen.height - top),
    rgb: (x, y) => screen.rgb(left + x, top + y),
  };
}

// Mean brightness (0 black … 255 white) of the pixels of a rectangle of an image.
export function meanBrightness(image, { left, top, width, height }) {
  let sum = 0;
  for (let y = top; y < top + height; y += 1) {
    for (let x = left; x < left + width; x += 1) {
      const [r, g, b] = image.rgb(x, y);
      sum += 0.2126 * r + 0.7152 * g + 0.0722 * b;
    }
  }
  return sum / (width * height);
}
