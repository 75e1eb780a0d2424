// ESLint over the project's own scripts: the site's (site/theme/js), the page scripts the
// program places into pages (src/*/scripts), and the tests' and benches' Node scripts.
// `scripts/lint` runs it from the repository root. The rules are ESLint's recommended set, which
// finds faults (undefined names, unreachable code, duplicate keys, …) rather than style.
import js from '@eslint/js';
import globals from 'globals';

// Page scripts are filled through @NAME@ placeholders before they reach a page; a string of the
// same length stands in for each, so that the script parses and positions stay right.
const placeholders = {
  preprocess: (text) => [text.replace(/@([A-Z_]+)@/g, (_, name) => `'${name}'`)],
  postprocess: (messages) => messages.flat(),
  supportsAutofix: false,
};

export default [
  { ignores: ['**/node_modules/**', 'build*/**'] },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // An ignored caught error is often the point (storage disabled, a bad escape).
      'no-unused-vars': ['error', { caughtErrors: 'none' }],
    },
  },
  {
    // The site's scripts: the page's globals only, through `window` for the kits'.
    files: ['site/theme/js/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: { ...globals.browser } },
  },
  {
    // The site's own ES modules, which esbuild bundles (site/scripts/bundle.mjs).
    files: ['site/theme/js/site/**/*.js'],
    languageOptions: { sourceType: 'module' },
  },
  {
    // Reading settings run as a module of the book runtime's loader.
    files: ['site/theme/js/fontsettings.js'],
    languageOptions: { globals: { require: 'readonly' } },
  },
  {
    // The search kit imports this one as an ES module.
    files: ['site/theme/js/search_ahead.js'],
    languageOptions: { sourceType: 'module' },
  },
  {
    files: ['src/*/scripts/*.js'],
    processor: placeholders,
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: { ...globals.browser } },
  },
  {
    // Node scripts whose functions also run inside pages (page.evaluate, executeScript).
    files: ['tests/**/*.mjs', 'bench/**/*.mjs', 'site/scripts/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
  },
];
