// What the style sheets owe readers with weak eyes and keyboard readers, in Chromium, in the white,
// sepia and night themes: axe-core's colour-contrast rule over the home, a day, a hymn and a list
// page and a day page with its reading settings open; the contrast of the icon controls axe
// cannot read (toolbar, arrows, heading anchors) and of their keyboard focus ring; reduced motion
// and forced colours; and the faults a reader met in the notes' panel and bar, in highlights and
// in print.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { firstDayPage, openSite } from './harness.mjs';
import { classifyPages, listFiles, packedSiteDir } from './site_pages.mjs';

// Evaluated through the driver, which the site's policy does not govern: a script element with
// axe's text would be an inline script, which the policy refuses.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const themes = [['white', 0], ['sepia', 1], ['night', 2]];
let site;
let pages;  // [name, address]

before(async () => {
  site = await openSite();
  const hymn = classifyPages(listFiles(packedSiteDir())).find((p) => p.kind === 'hymn').address;
  pages = [['home', '/'], ['day', await firstDayPage(site)], ['hymn', hymn], ['list', '/zelk']];
});
after(async () => { await site?.close(); });

// A new context whose reading settings hold `theme`, on `address`, started and with its fonts in.
async function open(address, theme, contextOptions = {}) {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 }, ...contextOptions });
  await context.addInitScript((value) => {
    localStorage.setItem(':fontState', JSON.stringify({ size: 2, family: 1, theme: value }));
  }, theme);
  const page = await context.newPage();
  await page.goto(site.origin + address);
  await page.waitForSelector('.opencc-btn');
  await page.evaluate(() => document.fonts.ready);
  return page;
}

// In the page: colour helpers over computed styles. `contrast(element, colour)` measures a
// colour against what lies behind the element: its own and its ancestors' backgrounds laid over
// white, as they paint.
async function withColours(page) {
  await page.evaluate(() => {
    const parse = (text) => {
      const parts = text.match(/rgba?\(([^)]*)\)/)[1].split(/[\s,/]+/).filter(Boolean).map(Number);
      return [parts[0], parts[1], parts[2], parts.length > 3 ? parts[3] : 1];
    };
    const over = (top, below) => [0, 1, 2].map((i) => top[i] * top[3] + below[i] * (1 - top[3])).concat(1);
    const background = (element) => {
      const layers = [];
      for (let e = element; e; e = e.parentElement) {
        const colour = parse(getComputedStyle(e).backgroundColor);
        if (colour[3] > 0) layers.push(colour);
        if (colour[3] === 1) break;
      }
      return layers.reverse().reduce((below, top) => over(top, below), [255, 255, 255, 1]);
    };
    const luminance = (rgb) => {
      const [r, g, b] = rgb.slice(0, 3).map((v) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    window.contrast = (element, colourText) => {
      const behind = background(element);
      const colour = over(parse(colourText), behind);
      const [light, dark] = [luminance(colour), luminance(behind)].sort((a, b) => b - a);
      return Math.round(((light + 0.05) / (dark + 0.05)) * 100) / 100;
    };
  });
}

// Selects a few characters of the day page's first long paragraph, as a reader's mouse would,
// and lets the selection bar come.
async function selectSome(page) {
  await page.evaluate(() => {
    const paragraph = [...document.querySelectorAll('.markdown-section p')].find((p) => p.textContent.length > 40);
    const text = [...paragraph.childNodes].find((node) => node.nodeType === 3 && node.nodeValue.length > 10);
    const range = document.createRange();
    range.setStart(text, 2);
    range.setEnd(text, 8);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    paragraph.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
  });
  await page.waitForSelector('#notes-bar');
}

// The icon and text controls of the header and the page: toolbar buttons, the reading settings'
// buttons, the arrows with a target, and the heading anchors.
const CONTROLS = '.book-header .btn:not([style*="display: none"]), .font-settings .dropdown-menu .button, '
  + '.navigation:not(.navigation-disabled), .markdown-section .anchorjs-link';

for (const [themeName, theme] of themes) {
  test(`${themeName}: no colour-contrast finding on the home, a day, a hymn and a list page and in the settings`, async (t) => {
    const counts = {};
    const contrastFindings = [];
    for (const [name, address, settingsOpen] of [...pages, ['day, settings open', pages[1][1], true]]) {
      const page = await open(address, theme);
      if (settingsOpen) await page.click('.font-settings .toggle-dropdown');
      await page.evaluate(axeSource);
      const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
        .map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => ({ target: n.target.join(' '), impact: n.impact, summary: n.failureSummary })) })));
      for (const v of violations) {
        const grave = v.nodes.filter((n) => ['critical', 'serious'].includes(n.impact)).length;
        if (grave) counts[v.id] = (counts[v.id] || 0) + grave;
      }
      const contrast = violations.find((v) => v.id === 'color-contrast');
      if (contrast) contrastFindings.push(...contrast.nodes.map((n) => `${name}: ${n.target} ${n.summary}`));
      await page.context().close();
    }
    // Every rule's critical and serious findings are reported; the names of controls and the
    // like are the scripts' part, so only colour contrast is held to none here.
    t.diagnostic(`axe critical+serious by rule: ${JSON.stringify(counts)}`);
    assert.deepEqual(contrastFindings, []);
  });

  test(`${themeName}: icon controls at 3:1, their hover stronger, and a visible keyboard focus ring`, async () => {
    for (const [name, address] of pages.filter(([kind]) => kind === 'day' || kind === 'home')) {
      const page = await open(address, theme);
      await withColours(page);
      const controls = await page.$$(CONTROLS);
      assert.ok(controls.length >= 12, `${name}: ${controls.length} controls`);
      // The settings' buttons are focusable while their menu is open; then the keyboard takes over.
      await page.click('.font-settings .toggle-dropdown');
      await page.keyboard.press('Tab');
      for (const control of controls) {
        const shown = await control.evaluate((element) => {
          const style = getComputedStyle(element);
          // A heading anchor shows its glyph while hovered or focused: the glyph is the control.
          const glyph = element.matches('.anchorjs-link') ? null : style.color;
          element.focus();
          const focused = getComputedStyle(element);
          const glyphColour = glyph || getComputedStyle(element, '::before').color;
          return {
            what: element.getAttribute('aria-label') || element.className || element.textContent.trim(),
            colour: window.contrast(element, glyphColour),
            focusVisible: element.matches(':focus-visible'),
            outline: [focused.outlineStyle, parseFloat(focused.outlineWidth)],
            ring: window.contrast(element, focused.outlineColor),
          };
        });
        assert.ok(shown.colour >= 3, `${name}: ${shown.what} ${shown.colour}:1`);
        assert.ok(shown.focusVisible, `${name}: ${shown.what} keyboard focus`);
        assert.notEqual(shown.outline[0], 'none', `${name}: ${shown.what} ring`);
        assert.ok(shown.outline[1] >= 2, `${name}: ${shown.what} ring width ${shown.outline[1]}`);
        assert.ok(shown.ring >= 3, `${name}: ${shown.what} ring ${shown.ring}:1`);
      }
      // The hover of a toolbar button and of an arrow stands out more than its rest.
      await page.evaluate(() => document.activeElement.blur());
      for (const selector of ['.book-header .print-btn', '.navigation:not(.navigation-disabled)']) {
        if (name === 'day') assert.ok(await page.locator(selector).count() > 0, `${name}: ${selector}`);
        else if (await page.locator(selector).count() === 0) continue;
        const control = page.locator(selector).first();
        const rest = await control.evaluate((element) => window.contrast(element, getComputedStyle(element).color));
        await control.hover();
        // The arrows' colour has a transition: read it once that has run.
        const hovered = await control.evaluate(async (element) => {
          await Promise.all(element.getAnimations().map((animation) => animation.finished));
          return window.contrast(element, getComputedStyle(element).color);
        });
        assert.ok(hovered > rest, `${name}: ${selector} hover ${hovered} after ${rest}`);
        await page.mouse.move(640, 400);
      }
      await page.context().close();
    }
  });

  test(`${themeName}: the site's own panels follow the theme and the highlight buttons show their colours`, async () => {
    const day = pages.find(([kind]) => kind === 'day')[1];
    const page = await open(day, theme);
    await withColours(page);
    await selectSome(page);
    const swatches = await page.$$eval('#notes-bar .notes-colour', (buttons) => buttons.map((b) => getComputedStyle(b).backgroundColor));
    assert.equal(swatches.length, 3);
    assert.equal(new Set(swatches).size, 3, `highlight buttons ${swatches}`);
    for (const swatch of swatches) assert.notEqual(swatch, 'rgba(0, 0, 0, 0)');
    await page.click('#notes-bar .notes-green');
    const mark = page.locator('.markdown-section mark.notes-mark').first();
    assert.equal(await mark.evaluate((m) => getComputedStyle(m).padding), '0px', 'highlight padding on screen');

    await page.click('.notes-panel-btn');
    await page.waitForSelector('#notes-panel.visible');
    const panel = await page.evaluate(() => {
      const file = document.querySelector('#notes-panel input[type=file]');
      const box = document.querySelector('#notes-panel');
      return {
        fileShown: getComputedStyle(file).display,
        text: window.contrast(box, getComputedStyle(box).color),
        background: getComputedStyle(box).backgroundColor,
      };
    });
    assert.equal(panel.fileShown, 'none', 'the hidden file input');
    assert.ok(panel.text >= 4.5, `panel text ${panel.text}:1`);
    const bodyBackground = await page.evaluate(() => getComputedStyle(document.querySelector('.book-body')).backgroundColor);
    if (themeName === 'night') assert.notEqual(panel.background, 'rgb(255, 255, 255)', 'night notes panel');

    // Printing with the panel open prints the lesson alone, and the highlight without a gap.
    await page.emulateMedia({ media: 'print' });
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#notes-panel')).display), 'none');
    assert.equal(await mark.evaluate((m) => getComputedStyle(m).padding), '0px', 'highlight padding in print');
    await page.emulateMedia({ media: 'screen' });

    await page.keyboard.press('Escape');
    await page.evaluate(() => document.querySelector('#notes-panel')?.classList.remove('visible'));
    await page.keyboard.press('?');
    await page.waitForSelector('#keys-overlay.visible');
    const help = await page.evaluate(() => {
      const box = document.querySelector('#keys-overlay');
      return { text: window.contrast(box, getComputedStyle(box).color), background: getComputedStyle(box).backgroundColor };
    });
    assert.ok(help.text >= 4.5, `key help text ${help.text}:1`);
    if (themeName === 'night') {
      assert.notEqual(help.background, 'rgb(255, 255, 255)', 'night key help');
      assert.notEqual(bodyBackground, 'rgb(255, 255, 255)');
    }
    await page.context().close();
  });
}

test('print hides every panel, bar and overlay', async () => {
  const day = pages.find(([kind]) => kind === 'day')[1];
  const page = await open(day, 0);
  await page.click('.notes-panel-btn');
  await page.waitForSelector('#notes-panel.visible');
  await page.evaluate(() => {
    for (const [id, className] of [['notes-bar', ''], ['keys-overlay', 'visible']]) {
      if (document.getElementById(id)) continue;
      const box = document.createElement('div');
      box.id = id;
      box.className = className;
      document.querySelector('.book').append(box);
    }
    document.querySelector('#search-overlay').classList.add('visible');
    document.querySelector('#keys-overlay').classList.add('visible');
  });
  await page.emulateMedia({ media: 'print' });
  const shown = await page.$$eval('#notes-panel, #notes-bar, #keys-overlay, #search-overlay, .read-aloud-bar, .read-aloud-notice',
    (boxes) => boxes.filter((box) => getComputedStyle(box).display !== 'none').map((box) => box.id || box.className));
  assert.deepEqual(shown, []);
  await page.context().close();
});

test('the toolbar keeps its width while the week\'s download counts', async () => {
  const day = pages.find(([kind]) => kind === 'day')[1];
  const page = await open(day, 0);
  const places = [];
  // The button's states as its script shows them: label, count, done.
  for (const [icon, text] of [['fa-download', '下载本周'], ['fa-spinner fa-spin', '0/6'], ['fa-spinner fa-spin', '1/6'],
    ['fa-spinner fa-spin', '4/6'], ['fa-check', '已下载']]) {
    await page.evaluate(([iconClass, label]) => {
      const button = document.querySelector('.read-aloud-week');
      button.innerHTML = `<i class="fa ${iconClass}"></i> ${label}`;
    }, [icon, text]);
    places.push(await page.evaluate(() => [...document.querySelectorAll('.book-header .btn')]
      .map((b) => `${Math.round(b.getBoundingClientRect().left)}+${Math.round(b.getBoundingClientRect().width)}`).join(',')));
  }
  assert.equal(new Set(places).size, 1, `toolbar places ${places.join(' | ')}`);
  await page.context().close();
});

test('with reduced motion the header, sidebar and scrolling move at once', async () => {
  const day = pages.find(([kind]) => kind === 'day')[1];
  const page = await open(day, 0, { reducedMotion: 'reduce' });
  const motion = await page.evaluate(() => {
    const seconds = (selector) => {
      const style = getComputedStyle(document.querySelector(selector));
      return Math.max(...style.transitionDuration.split(',').map(parseFloat), ...style.animationDuration.split(',').map(parseFloat));
    };
    return {
      header: seconds('.book-header'), sidebar: seconds('.book-summary'), body: seconds('.book-body'),
      arrows: seconds('.navigation'),
      scroll: [getComputedStyle(document.documentElement).scrollBehavior, getComputedStyle(document.querySelector('.book-body')).scrollBehavior],
    };
  });
  assert.ok(motion.header < 0.02 && motion.sidebar < 0.02 && motion.body < 0.02 && motion.arrows < 0.02, JSON.stringify(motion));
  assert.deepEqual(motion.scroll, ['auto', 'auto']);
  await page.context().close();
});

test('in forced colours the controls keep their text, and the highlight buttons their three colours', async () => {
  const day = pages.find(([kind]) => kind === 'day')[1];
  const page = await open(day, 2, { forcedColors: 'active' });
  const controls = await page.$$eval(CONTROLS, (elements) => elements.filter((e) => !e.matches('.anchorjs-link')).map((e) => {
    const style = getComputedStyle(e);
    return { what: e.getAttribute('aria-label') || e.className, colour: style.color, forced: style.forcedColorAdjust };
  }));
  assert.ok(controls.length >= 12);
  for (const control of controls) {
    assert.notEqual(control.colour, 'rgba(0, 0, 0, 0)', control.what);
    assert.notEqual(control.forced, 'none', control.what);
  }
  await selectSome(page);
  const swatches = await page.$$eval('#notes-bar .notes-colour', (buttons) => buttons.map((b) => getComputedStyle(b).backgroundColor));
  assert.equal(new Set(swatches).size, 3, `highlight buttons ${swatches}`);
  await page.context().close();
});
