// The scroll bars of the page follow its colour theme: dark in the night theme, light in the
// others. The reader runs with classic (not overlay) scroll bars, as the web engine draws them
// when the desktop's settings turn overlay scrolling off, and the test reads the trough's colour
// from the window as the X server shows it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { firstDayAddress, openReader, pageReady, siteOrigin, waitFor } from './harness.mjs';
import { meanBrightness, readerWindowImage } from './window_image.mjs';

let session;
let driver;

before(async () => {
  session = await openReader({
    // GTK's own setting, which the web engine follows (GTK_OVERLAY_SCROLLING reaches only GTK's
    // scrolled windows). Under Xvfb the frames of the DMA-BUF renderer are not what the X server
    // hands xwd; the shared-memory renderer's are, drawn the same way.
    prepare(home) {
      const gtkSettings = path.join(home.env.XDG_CONFIG_HOME, 'gtk-3.0');
      fs.mkdirSync(gtkSettings);
      fs.writeFileSync(path.join(gtkSettings, 'settings.ini'), '[Settings]\ngtk-overlay-scrolling=false\n');
      return { WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
    },
  });
  driver = session.driver;
});

after(async () => { await session?.close(); });

// The lower part of the page's scroll bar, below its thumb (the page is at its top), in window
// pixels; the web view fills the window.
async function troughRectangle() {
  const box = await driver.executeScript(`
    const body = document.querySelector('.book-body');
    const rect = body.getBoundingClientRect();
    return { right: rect.right, bottom: rect.bottom, bar: body.offsetWidth - body.clientWidth,
             long: body.scrollHeight > 2 * body.clientHeight, top: body.scrollTop };`);
  assert.ok(box.bar >= 6, `the page has a classic scroll bar (${box.bar} px wide)`);
  assert.ok(box.long && box.top === 0, 'a long page shown from its top');
  return { left: Math.round(box.right - box.bar + 2), top: Math.round(box.bottom - 60), width: box.bar - 4, height: 40 };
}

test('the page\'s scroll bar is dark in the night theme and light in the white and sepia themes', async () => {
  const day = await firstDayAddress(driver);
  await driver.get(siteOrigin + day);
  await pageReady(driver);
  const trough = await troughRectangle();
  const setTheme = (name) => driver.executeScript('gitbook.fontsettings.setTheme(arguments[0]);', name);
  for (const [name, dark] of [['white', false], ['night', true], ['sepia', false], ['night', true], ['white', false]]) {
    await setTheme(name);
    let brightness;
    await waitFor(() => {
      brightness = meanBrightness(readerWindowImage(), trough);
      return dark ? brightness < 90 : brightness > 170;
    }, `the scroll bar to be ${dark ? 'dark' : 'light'} in the ${name} theme`).catch((error) => {
      error.message += ` (brightness ${brightness.toFixed(0)})`;
      throw error;
    });
  }
});
