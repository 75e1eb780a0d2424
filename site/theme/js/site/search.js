// The search overlay: the search kit set up over the site's engine folder, opening and closing,
// a head start for the engine when a search is near, searches begun while the kit waits out its
// debounce (search_ahead.js takes them over), and queries in traditional characters.
import { storage, themeFolder } from './shared.js';
import * as scriptMode from './script_mode.js';
import * as searchMarks from './search_marks.js';

var $ = window.jQuery;

var searchUi = null;
var rerunSearch = false;  // a query was searched before the converter it needed had loaded
// What the kit shows of a search: results on its first page, words of context around a hit.
var RESULTS_SHOWN = 5;
var EXCERPT_WORDS = 12;
// How the kit asks the engine for a search when no filter is chosen (the site has none).
var SEARCH_SETTINGS = { filters: {} };
// Chinese text of the kind a query holds, for warming up the word segmenter.
var WARM_UP_TEXT = '圣别的生命';
var engineLoad = null;
var warmedUp = false;
var searchAheadTimer = null;
var SEARCH_AHEAD_SETTLE_MS = 40;  // keystrokes closer together than this begin one search

function isOpen() {
  return $('#search-overlay').hasClass('visible');
}

// The overlay comes back with the reader's last query and its results, on this page or the
// next one that a result led to.
function open() {
  $('#search-overlay').addClass('visible');
  var field = $('#search .pagefind-ui__search-input');
  var last = storage.get(storage.keys.lastSearch);
  if (searchUi && last && !field.val()) searchUi.triggerSearch(last);
  field.focus();
  warmUp();
}

// A day page's series, named as the menu names it, from the page's address
// ("/zelk/<series>/<lesson>/<day>.html", with the words to mark after it): lessons of the same name recur across series.
function seriesName(address) {
  var match = /^\/zelk\/([^/]+)\/[^/]+\/\d+\.html(?:[?#]|$)/.exec(address || '');
  if (!match) return '';
  var link = $('.book-summary a').filter(function () { return this.getAttribute('href') === '/zelk/' + match[1]; });
  return $.trim(link.first().text());
}

function labelSeries(result) {
  var series = seriesName(result.url);
  if (series && result.meta && result.meta.title) result.meta.title += ' · ' + series;
  return result;
}

// What the field holds as the overlay closes is the query kept: Escape in the field has
// emptied it by then, and an emptied field keeps nothing.
function close() {
  $('#search-overlay').removeClass('visible');
  storage.set(storage.keys.lastSearch, $('#search .pagefind-ui__search-input').val() || '');
}

// The folder of the kit's engine: search/pagefind.js beside the site's script (search_ahead.js
// in the sources), which hands the kit the searches begun here (see there).
function engineFolder() {
  return themeFolder() + 'search/';
}

// The engine module, the very one the kit imports (a module is loaded once per page), so that
// searches begun here land in the kit's own worker, index chunks and page fragments.
function searchEngine() {
  if (!engineLoad) {
    engineLoad = import(engineFolder() + 'pagefind.js');
    engineLoad.catch(function () { engineLoad = null; });  // the kit reports the failure itself
  }
  return engineLoad;
}

// The engine cuts a Chinese query into words with the browser's word segmenter, whose data
// are loaded on first use and kept by the web process, which the engine's worker shares:
// used once when a search is near, the segmenter is ready by the time the first query comes.
// The engine itself runs one search that loads nothing a later search would not have
// (search_ahead.js says why), so that its first real one is not its slow first. Begun when the
// pointer reaches the search field, it has the time until the click and the first keystrokes.
// Only a reader about to search pays for it: most pages are read without one.
function warmUp() {
  if (warmedUp) return;
  warmedUp = true;
  setTimeout(function () {  // off the path of the event that asked for it
    if (window.Intl && Intl.Segmenter) {
      Array.from(new Intl.Segmenter('zh-CN', { granularity: 'word' }).segment(WARM_UP_TEXT));
    }
    searchEngine().then(function (engine) {
      engine.warmUp();
    }).catch(function () { /* the kit's own search reports what is wrong */ });
  }, 0);
}

// While the kit waits out its debounce, the query it has just preloaded is searched here, the
// way the kit will ask for it, and the results the kit shows first are fetched; when the
// debounce ends the kit is handed that search and shows it at once. A query that the
// traditional-to-simplified conversion changes is left to the kit: searching its simplified
// form here would load index chunks the kit had not asked for (see search_ahead.js).
function searchAhead(value) {
  clearTimeout(searchAheadTimer);
  searchAheadTimer = setTimeout(function () {
    var convert = scriptMode.converter('cn');
    if (!value || (convert && convert(value) !== value)) return;
    searchEngine().then(function (engine) {
      return engine.searchAhead(value, SEARCH_SETTINGS, RESULTS_SHOWN);
    }).catch(function () { /* the kit's own search reports what is wrong */ });
  }, SEARCH_AHEAD_SETTLE_MS);
}

// The index holds the pages as delivered, in simplified characters; a reader in traditional
// mode types what the page shows, so the query is converted back. In that mode the converter
// is on its way from the page's start; a search that comes before it is run again when it
// is there, so that it finds what it would have found a moment later.
function simplifiedQuery(term) {
  var convert = scriptMode.converter('cn');
  if (convert) return convert(term);
  if (scriptMode.stored() === 'tw') rerunSearch = true;
  return term;
}

// Called when the converter has loaded.
function rerunEarlySearch() {
  if (!rerunSearch || !searchUi) return;
  rerunSearch = false;
  // New (empty) filters make the kit search its current query again.
  searchUi.triggerFilters({});
}

function setUp() {
  try {
    searchUi = new window.PagefindUI({
      element: '#search',
      showSubResults: true,
      bundlePath: engineFolder(),
      pageSize: RESULTS_SHOWN,
      excerptLength: EXCERPT_WORDS,
      // The site's results have no pictures worth a column of their own.
      showImages: false,
      highlightParam: searchMarks.PARAM,
      processTerm: simplifiedQuery,
      processResult: labelSeries,
    });
  } catch (error) {
    console.error('搜索组件加载失败:', error);
  }
  var overlay = $('#search-overlay');
  $('#trigger-search').on('click', open);
  // A reader who points at the search field or tabs to it is about to search: a head start.
  $('#book-search-input').on('mouseenter focusin', warmUp);
  $('#search').on('input', '.pagefind-ui__search-input', function () {
    storage.set(storage.keys.lastSearch, this.value);
    searchAhead(this.value);
  });
  $('#book-search-input form').on('submit', function (event) { event.preventDefault(); });
  $('#close-search-btn').on('click', close);
  overlay.on('click', function (event) { if (event.target === this) close(); });
}

// Whether `target` is inside the overlay.
function contains(target) {
  return $(target).closest('#search-overlay').length > 0;
}

// The trigger's form names this handler. The field is read-only, so a submission comes only
// from Enter on it: that opens the search, and the form itself never goes anywhere.
window._submit = function () { open(); };

export { setUp, open, close, isOpen, contains, rerunEarlySearch };
