// The reader's window as the X server shows it, read with xwd: what a reader sees, including
// what the web engine draws outside the page's own content (scroll bars) and the reader's
// dialogs over the page.
import { execFileSync } from 'node:child_process';

// The windows titled "Quenlor" that are shown, each { id, left, top, width, height } on the
// screen, largest first: the reader's main window, then its dialogs (which share the title).
export function readerWindows() {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  const windows = [];
  for (const match of tree.matchAll(/^\s*(0x[0-9a-f]+) "Quenlor"/gm)) {
    const info = execFileSync('xwininfo', ['-id', match[1]], { encoding: 'utf8' });
    if (!info.includes('IsViewable')) continue;
    const field = (name) => Number(info.match(new RegExp(`${name}:\\s*(-?\\d+)`))[1]);
    windows.push({ id: match[1], left: field('Absolute upper-left X'), top: field('Absolute upper-left Y'),
      width: field('Width'), height: field('Height') });
  }
  if (!windows.length) throw new Error('no window titled "Quenlor" on the display');
  return windows.sort((a, b) => b.width * b.height - a.width * a.height);
}

// An image that xwd wrote: { width, height, rgb(x, y) → [r, g, b] }. The display is 24-bit
// TrueColor (the tests and scripts/screens start Xvfb so), three or four bytes a pixel.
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
  return xwd('-id', readerWindows()[0].id);
}

// The reader's main window with its dialogs over it, as a reader sees them. Each window is read
// on its own: a read of the whole screen under Xvfb leaves the dialogs black.
export function readerScreenImage() {
  const [main, ...dialogs] = readerWindows();
  const layers = [{ where: main, image: xwd('-id', main.id) }, ...dialogs.map((where) => ({ where, image: xwd('-id', where.id) }))];
  return {
    width: main.width,
    height: main.height,
    rgb(x, y) {
      for (let i = layers.length - 1; i >= 0; i -= 1) {
        const { where, image } = layers[i];
        const ix = x + main.left - where.left;
        const iy = y + main.top - where.top;
        if (ix >= 0 && iy >= 0 && ix < image.width && iy < image.height) return image.rgb(ix, iy);
      }
      return [0, 0, 0];
    },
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
