// The site's bundler refuses what a joined order used to hide until the page ran: an import that
// does not resolve, a name a module does not export, an import cycle, a later chunk that does not
// exist, a feature registered out of features.js's order, and a module of js.js copied into a
// later chunk.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const bundler = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../site/scripts/bundle.mjs');

// Bundles the given sources (relative path → text); { status, stderr, out }.
function bundle(files) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quenlor-bundle-'));
  const sources = path.join(root, 'src');
  for (const [name, text] of Object.entries({ 'early.js': '', 'main.js': '', ...files })) {
    fs.mkdirSync(path.dirname(path.join(sources, name)), { recursive: true });
    fs.writeFileSync(path.join(sources, name), text);
  }
  const out = path.join(root, 'out');
  const run = spawnSync(process.execPath, [bundler, sources, out, path.join(root, 'stamp'), path.join(root, 'none.json'),
    'https://a.example/v1/audio/speech', 'https://b.example/v1/audio/speech', '123456'], { encoding: 'utf8' });
  const result = { status: run.status, stderr: run.stderr, out };
  return { ...result, read: (name) => fs.readFileSync(path.join(out, name), 'utf8'), remove: () => fs.rmSync(root, { recursive: true }) };
}

test('the bundles are built, with the build settings and the later chunks by address', () => {
  const built = bundle({
    'main.js': "import settings from 'build-settings';\nimport { twice } from './pure/x.js';\n" +
      "window.r = [settings.token, twice(2), () => import('./later/a.js')];\n",
    'pure/x.js': 'export const twice = (n) => 2 * n;\n',
    'later/a.js': "import { twice } from '../pure/x.js';\nexport function start() { return twice(3); }\n",
  });
  assert.equal(built.status, 0, built.stderr);
  const js = built.read('js.js');
  assert.match(js, /\{"endpoints":\["https:\/\/a\.example\/v1\/audio\/speech","https:\/\/b\.example\/v1\/audio\/speech"\],"token":"123456"\}/);
  assert.match(js, /import\("\/static\/themes\/o\/js\/later\/a\.js"\)/);
  assert.match(built.read('later/a.js'), /export/);
  built.remove();
});

test('what a joined order hid fails the build, saying where', () => {
  const cases = [
    ['a missing module', { 'main.js': "import './nowhere.js';\n" }, /nowhere\.js/],
    ['a misspelt name', { 'main.js': "import { tiwce } from './x.js';\ntiwce();\n", 'x.js': 'export const twice = 1;\n' },
      /tiwce/],
    ['an import cycle', { 'main.js': "import './a.js';\n", 'a.js': "import './b.js';\n", 'b.js': "import './a.js';\n" },
      /import cycle: .*[ab]\.js → .*[ab]\.js → .*[ab]\.js/],
    ['a later chunk that is not there', { 'main.js': "window.x = () => import('./later/nope.js');\n" }, /no later chunk/],
    ['a feature registered outside features.js', {
      'main.js': "import './features.js';\nimport './x.js';\n", 'features.js': "import './features/a.js';\n",
      'features/a.js': 'window.a = 1;\n', 'x.js': "import './features/a.js';\n",
    }, /x\.js imports .*features\/a\.js: only features\.js imports/],
    ['a shared module copied into a chunk', {
      'main.js': "import { n } from './state.js';\nwindow.x = [n, () => import('./later/a.js')];\n",
      'state.js': 'export let n = 0;\n',
      'later/a.js': "import { n } from '../state.js';\nexport function start() { return n; }\n",
    }, /both in js\.js and in a later chunk.*state\.js/],
  ];
  for (const [name, files, message] of cases) {
    const built = bundle(files);
    assert.equal(built.status, 1, name);
    assert.match(built.stderr, message, name);
    built.remove();
  }
});
