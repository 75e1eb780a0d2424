// Renders theme/logo.svg to the 200 × 200 theme/logo.png with headless Chromium.
//   node site/sample/render_logo.mjs   (playwright-core from tests/node_modules)
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', '..', 'tests', 'package.json'));
const { chromium } = require('playwright-core');
const svg = fs.readFileSync(path.join(here, '..', 'theme', 'logo.svg'), 'utf8');
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage({ viewport: { width: 200, height: 200 } });
await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
await page.locator('svg').screenshot({ path: path.join(here, '..', 'theme', 'logo.png'), omitBackground: true });
await browser.close();
