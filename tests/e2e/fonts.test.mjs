// Chinese in both reading font families on a Linux desktop that has only the fonts the Debian
// package brings: the reader runs with fontconfig seeing only the font files of the packages
// its control file depends on or recommends, and the fonts every Debian system has (DejaVu,
// fontconfig's own dependency). Each family's stack must find one of those faces by name, every
// character of a day page must be in one of them, and a run of Chinese text must be laid out in
// full-width glyphs, not in missing-glyph boxes. A page shown in traditional characters finds the
// same package's traditional faces.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { firstDayAddress, openReader, pageReady, repoRoot, siteOrigin, waitFor } from './harness.mjs';

const kBaseFonts = ['fonts-dejavu-core'];

// The fonts-* packages the control file names in Depends and Recommends.
function packagedFontPackages() {
  const control = fs.readFileSync(path.join(repoRoot, 'packaging', 'linux', 'control.in'), 'utf8');
  const names = [];
  for (const match of control.matchAll(/^(?:Depends|Recommends):(.*)$/gm)) {
    for (const alternative of match[1].split(/[,|]/)) {
      const name = alternative.trim().split(/\s/)[0];
      if (name.startsWith('fonts-')) names.push(name);
    }
  }
  return names;
}

// A fontconfig set-up that knows only the font files (and font settings) of `packages`.
function restrictedFontconfig(folder, packages) {
  const fonts = path.join(folder, 'fonts');
  fs.mkdirSync(fonts, { recursive: true });
  const settings = [];
  for (const name of packages) {
    let files;
    try {
      files = execFileSync('dpkg', ['-L', name], { encoding: 'utf8' }).split('\n');
    } catch {
      throw new Error(`the font package ${name} is not installed on this machine (scripts/setup installs it)`);
    }
    for (const file of files) {
      if (/\.(ttf|ttc|otf)$/.test(file)) fs.symlinkSync(file, path.join(fonts, `${name}-${path.basename(file)}`));
      if (/^\/usr\/share\/fontconfig\/conf\.avail\/.*\.conf$/.test(file)) settings.push(file);
    }
  }
  const file = path.join(folder, 'fonts.conf');
  fs.writeFileSync(file, [
    '<?xml version="1.0"?>',
    '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
    '<fontconfig>',
    `  <dir>${fonts}</dir>`,
    `  <cachedir>${path.join(folder, 'fontconfig-cache')}</cachedir>`,
    ...settings.map((conf) => `  <include ignore_missing="yes">${conf}</include>`),
    '</fontconfig>',
    '',
  ].join('\n'));
  return file;
}

// Every face fontconfig knows under `env`: its family names and the characters it has.
function knownFaces(env) {
  const listing = execFileSync('fc-list', ['--format', '%{family}\t%{charset}\n'], { encoding: 'utf8', env: { ...process.env, ...env } });
  return listing.split('\n').filter(Boolean).map((line) => {
    const [families, charset = ''] = line.split('\t');
    const ranges = charset.trim().split(/\s+/).filter(Boolean).map((range) => {
      const [from, to = from] = range.split('-').map((hex) => parseInt(hex, 16));
      return [from, to];
    });
    return { families: families.split(','), has: (code) => ranges.some(([from, to]) => code >= from && code <= to) };
  });
}

const packages = packagedFontPackages();
let session;
let driver;
let env;

before(async () => {
  session = await openReader({
    prepare(home) {
      env = { FONTCONFIG_FILE: restrictedFontconfig(path.join(home.home, 'fontconfig'), [...packages, ...kBaseFonts]) };
      return env;
    },
  });
  driver = session.driver;
});

after(async () => { await session?.close(); });

// Sets each family in turn on the page shown and checks that its stack finds `expected[family]`
// among the packaged faces, that every character of the page is in a packaged face, and that a
// run of Chinese is laid out full-width.
async function checkFamilies(faces, expected) {
  for (const [family, face] of Object.entries(expected)) {
    await driver.executeScript('gitbook.fontsettings.setFamily(arguments[0]);', family);
    const page = await driver.executeScript(`
      const section = document.querySelector('.markdown-section');
      const style = getComputedStyle(section);
      // A run of ten Chinese characters in one text node: its width in the page's font size.
      const walker = document.createTreeWalker(section, NodeFilter.SHOW_TEXT);
      let run = null;
      for (let node = walker.nextNode(); node && !run; node = walker.nextNode()) {
        const match = /\\p{Script=Han}{10}/u.exec(node.data);
        if (match) {
          const range = document.createRange();
          range.setStart(node, match.index);
          range.setEnd(node, match.index + 10);
          const style = getComputedStyle(node.parentElement);
          run = { text: match[0], width: range.getBoundingClientRect().width,
                  advance: parseFloat(style.fontSize) + (parseFloat(style.letterSpacing) || 0) };
        }
      }
      return { stack: style.fontFamily, text: document.body.innerText, run };`);
    const stack = page.stack.split(',').map((name) => name.trim().replace(/^["']|["']$/g, ''));
    const chosen = stack.find((name) => faces.some((known) => known.families.includes(name)));
    assert.equal(chosen, face, `the ${family} family's stack (${page.stack}) finds ${face}`);
    const missing = [...new Set(page.text)].filter((char) => /\S/u.test(char))
      .filter((char) => !faces.some((known) => known.has(char.codePointAt(0))));
    assert.deepEqual(missing, [], `characters of the page in no packaged font (${family})`);
    assert.ok(page.run, 'the page has a run of ten Chinese characters');
    // A Chinese face gives each character one em (and the page's letter spacing); a missing-glyph
    // box of a Latin face is narrower.
    assert.ok(Math.abs(page.run.width - 10 * page.run.advance) <= 1,
      `"${page.run.text}" is laid out full-width in the ${family} family: ${page.run.width} px, ${page.run.advance} px a character`);
  }
}

test('the Debian package brings Chinese faces for both families, and a day page shows every character in them', async () => {
  assert.ok(packages.length > 0, 'the Debian package depends on or recommends font packages');
  const faces = knownFaces(env);
  const day = await firstDayAddress(driver);
  await driver.get(siteOrigin + day);
  await pageReady(driver);
  await checkFamilies(faces, { serif: 'Noto Serif CJK SC', sans: 'Noto Sans CJK SC' });

  // In traditional characters the same package's traditional faces.
  await driver.executeScript('localStorage.setItem("gitbook-opencc-mode", "tw");');
  try {
    await driver.get(siteOrigin + day);
    await pageReady(driver);
    await waitFor(() => driver.executeScript('return document.querySelector(".book").lang === "zh-TW";'),
      'the traditional page marking its language');
    await checkFamilies(faces, { serif: 'Noto Serif CJK TC', sans: 'Noto Sans CJK TC' });
  } finally {
    await driver.executeScript('localStorage.removeItem("gitbook-opencc-mode");');
  }
});
