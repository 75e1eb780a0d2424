// The search engine as the search kit sees it: the kit imports `pagefind.js` from the folder it
// is given, so the build installs this module as js/search/pagefind.js, in front of the engine
// in /pagefind/. Everything is the engine's own, except that a search the site began ahead of
// time, while the kit waited out its debounce, is handed to the kit when it asks for that
// search: the kit then shows results as soon as its debounce ends instead of only starting the
// search then.
//
// The engine's answer to a query depends a little on which index chunks earlier queries made it
// load (a word is matched against every loaded word it begins). A search begun ahead therefore
// asks only for a term the kit itself has just preloaded, and is handed over only if the kit has
// asked the engine for nothing else in between: the kit sees what it would have found alone.
import * as engine from '/pagefind/pagefind.js';

export { createInstance, debouncedSearch, destroy, filters, init, mergeIndex } from '/pagefind/pagefind.js';

let ahead = null;  // { term, settings, found }: the one search begun ahead, while it is valid

// Page data fetched ahead is kept for the kit, so it must be made with the kit's options
// (excerpt length, highlight parameter): nothing is searched ahead before the kit set them.
let optionsApplied;
const optionsSet = new Promise((resolve) => { optionsApplied = resolve; });

export async function options(settings) {
  await engine.options(settings);
  optionsApplied();
}

const same = (a, b) => JSON.stringify(a || {}) === JSON.stringify(b || {});

// The kit preloads every keystroke's query. Another query loads other chunks, after which the
// search begun ahead might no longer be the one the kit would get.
export function preload(term, settings) {
  if (ahead && (ahead.term !== term || !same(ahead.settings, settings))) ahead = null;
  return engine.preload(term, settings);
}

// A result's page data (title, address, excerpt) is fetched once, whoever asks first.
function keepData(found) {
  for (const result of found.results) {
    const load = result.data;
    let loading = null;
    result.data = () => loading || (loading = load.call(result));
  }
  return found;
}

// Begins the search the kit will ask for when its debounce ends, for the term it has just
// preloaded, and fetches the data of the first `shown` results, which the kit shows first.
export function searchAhead(term, settings, shown) {
  if (!ahead || ahead.term !== term || !same(ahead.settings, settings)) {
    const found = optionsSet.then(() => engine.search(term, settings)).then(keepData);
    ahead = { term, settings, found };
    found.catch(() => { if (ahead && ahead.found === found) ahead = null; });
  }
  return ahead.found.then((found) => Promise.all(found.results.slice(0, shown).map((result) => result.data())));
}

// The engine's first search on a page is slow in ways no later one is: its WebAssembly and its
// scripts run cold (in the reader's web view several hundred milliseconds, more than the kit's
// debounce hides). One search as soon as the reader is about to search (js.js asks once a page:
// the pointer on the search field, or the overlay opening) pays for that before the reader's
// query. It needs none of the kit's options: it fetches no page data, and the options the kit
// sets later (excerpt length, highlight parameter) only shape page data.
// It asks for "0", which the engine looks up in the index's first chunk (the one that begins
// with the smallest word, digits and Latin letters before any Chinese): a query finds a word of
// that chunk only if it begins that word, and every such query falls within the chunk's range or
// begins its first word, and then loads the chunk itself. Having it loaded early changes nothing
// any search finds.
const WARM_UP_QUERY = '0';

export function warmUp() {
  engine.search(WARM_UP_QUERY).catch(() => { /* the kit's own search says what is wrong */ });
}

export function search(term, settings) {
  const begun = ahead && ahead.term === term && same(ahead.settings, settings) ? ahead.found : null;
  ahead = null;
  return begun || engine.search(term, settings);
}
