// Builds the site's scripts from the ES modules in theme/js/site/ with esbuild:
//   early.js   the head's classic script (entry early.js)
//   js.js      the classic script first at the end of the body (entry main.js), which fills the
//              book runtime's queue before the runtime runs
//   later/     module chunks of the features that wait for the first paint or their first use
//              (every file in later/ is an entry); js.js imports them by address and hands each
//              the one interface it shares (`start(site)`), so no chunk holds a second copy of a
//              module js.js holds (only the DOM-free modules in pure/ may be in both)
// An import that does not resolve, a name a module does not export, an import cycle or a shared
// module copied into a chunk fails the build. Files are rewritten only when they changed.
//   node bundle.mjs <sources> <out js folder> <stamp> <calendar.json> <primary> <fallback> <token>
import * as esbuild from 'esbuild';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [sources, out, stamp, calendar, primary, fallback, token = ''] = process.argv.slice(2);
if (fallback === undefined) {
  console.error('usage: bundle.mjs <sources> <out> <stamp> <calendar.json> <primary> <fallback> <token>');
  process.exit(2);
}
// The address the page imports a later chunk from: the theme's script folder, which the template
// names for every page.
const LATER_URL = '/static/themes/o/js/later/';
const laterDir = path.resolve(sources, 'later');

// The build's settings as a module: read-aloud's speech service, and the stamp of this build's
// calendar (kept answers of calendar.json are found under it, so a new site never reads an old
// one). The settings stay one JSON text, which tests that serve another speech service rewrite.
const calendarStamp = fs.existsSync(calendar)
  ? crypto.createHash('sha256').update(fs.readFileSync(calendar)).digest('hex').slice(0, 16) : 'none';
const settingsModule = 'export default JSON.parse(' +
  JSON.stringify(JSON.stringify({ endpoints: [primary, fallback], token })).replace(/^"|"$/g, "'") + ');\n' +
  `export const CALENDAR_STAMP = ${JSON.stringify(calendarStamp)};\n`;

const buildSettings = {
  name: 'build-settings',
  setup(build) {
    build.onResolve({ filter: /^build-settings$/ }, () => ({ path: 'build-settings', namespace: 'build-settings' }));
    build.onLoad({ filter: /.*/, namespace: 'build-settings' }, () => ({ contents: settingsModule, loader: 'js' }));
  },
};

// In the classic bundle, `import('./later/x.js')` stays a dynamic import of the chunk's address;
// a name with no file in later/ fails the build.
const laterChunks = {
  name: 'later-chunks',
  setup(build) {
    build.onResolve({ filter: /^\.\.?\/later\/[^/]+$/ }, (args) => {
      const file = path.join(args.resolveDir, args.path);
      if (path.dirname(file) !== laterDir || !fs.existsSync(file)) {
        return { errors: [{ text: `no later chunk ${args.path} (looked for ${file})` }] };
      }
      return { path: LATER_URL + path.basename(file), external: true };
    });
  },
};

const common = {
  bundle: true,
  minify: true,
  metafile: true,
  write: false,
  logLevel: 'silent',
  target: 'es2020',
  charset: 'utf8',
  legalComments: 'none',
  plugins: [buildSettings],
};
const classic = { format: 'iife', plugins: [buildSettings, laterChunks] };

function fail(message) {
  console.error(`bundle.mjs: ${message}`);
  process.exit(1);
}

async function build(options) {
  try {
    return await esbuild.build({ ...common, ...options });
  } catch (error) {
    const messages = (error.errors || []).map((e) =>
      `${e.location ? `${e.location.file}:${e.location.line}:${e.location.column}: ` : ''}${e.text}`);
    fail(messages.length ? messages.join('\n') : String(error));
  }
}

const laterEntries = fs.existsSync(laterDir)
  ? fs.readdirSync(laterDir).filter((name) => name.endsWith('.js')).sort().map((name) => path.join(laterDir, name)) : [];

const early = await build({ ...classic, entryPoints: [path.join(sources, 'early.js')], outfile: path.join(out, 'early.js') });
const main = await build({ ...classic, entryPoints: [path.join(sources, 'main.js')], outfile: path.join(out, 'js.js') });
const later = laterEntries.length ? await build({
  entryPoints: laterEntries, format: 'esm', splitting: true, outdir: path.join(out, 'later'),
  entryNames: '[name]', chunkNames: 'shared-[hash]',
}) : { outputFiles: [], metafile: { inputs: {}, outputs: {} } };

// No import cycles among the site's own modules.
function checkCycles(metafile) {
  const inputs = metafile.inputs;
  const state = {};
  const visit = (name, trail) => {
    if (state[name] === 'done') return;
    if (state[name] === 'open') fail(`import cycle: ${[...trail.slice(trail.indexOf(name)), name].join(' → ')}`);
    state[name] = 'open';
    for (const edge of (inputs[name] && inputs[name].imports) || []) {
      if (!edge.external && inputs[edge.path]) visit(edge.path, [...trail, name]);
    }
    state[name] = 'done';
  };
  Object.keys(inputs).forEach((name) => visit(name, []));
}
[early, main, later].forEach((result) => checkCycles(result.metafile));

// A feature's module is registered by features.js alone, so that the order there is the order
// of registration.
for (const [name, input] of Object.entries(main.metafile.inputs)) {
  if (name.endsWith('/features.js') || name === 'features.js') continue;
  const feature = input.imports.find((edge) => /(^|\/)features\//.test(edge.path));
  if (feature) fail(`${name} imports ${feature.path}: only features.js imports the features' modules`);
}

// Nothing js.js holds is copied into a chunk, apart from the DOM-free modules.
const ownModules = (metafile) => Object.keys(metafile.inputs).filter((name) => !name.includes('build-settings'));
const inMain = new Set(ownModules(main.metafile));
const twice = ownModules(later.metafile).filter((name) => inMain.has(name) && !/(^|\/)pure\//.test(name));
if (twice.length) fail(`modules both in js.js and in a later chunk (hand them over in start(site)): ${twice.join(', ')}`);

// Writes what changed; removes chunks of earlier builds.
const written = new Set();
for (const file of [...early.outputFiles, ...main.outputFiles, ...later.outputFiles]) {
  written.add(file.path);
  fs.mkdirSync(path.dirname(file.path), { recursive: true });
  const old = fs.existsSync(file.path) ? fs.readFileSync(file.path) : null;
  if (!old || !old.equals(Buffer.from(file.contents))) fs.writeFileSync(file.path, file.contents);
}
const laterOut = path.join(out, 'later');
if (fs.existsSync(laterOut)) {
  for (const name of fs.readdirSync(laterOut)) {
    if (!written.has(path.join(laterOut, name))) fs.rmSync(path.join(laterOut, name));
  }
}
// The stamp lists the bundles and their sizes; written on every run, for the build's dependency.
const summary = [...written].sort().map((file) => `${path.relative(out, file)} ${fs.statSync(file).size}`).join('\n');
fs.writeFileSync(stamp, summary + '\n');
