// Script mode: the page in simplified or traditional characters, converted with OpenCC (full.js,
// loaded on demand or already by early.js), the toolbar's toggle, and the mode kept in storage.
import { storage, themeFolder } from './shared.js';
import { loadScript, takeEarly } from './converter_load.js';

var $ = window.jQuery;
var MODE_KEY = storage.keys.scriptMode;

// Marks an element outside the converted parts whose text follows the script mode.
var FOLLOWS = 'data-follows-script';
// The book's language follows its script, so that traditional text takes the faces drawn for
// it (fonts.css) and the engine's own fallback looks for traditional faces first. It is set on
// the book, not the document: the search kit reads the document's language once, to choose its
// index and its texts, and the index holds the pages as delivered.
var LANGUAGES = { tw: 'zh-TW', cn: 'zh-CN' };
var SKIPPED = { SCRIPT: 1, STYLE: 1, CODE: 1, PRE: 1, TEXTAREA: 1, INPUT: 1, I: 1, BUTTON: 1 };
var CONVERSIONS = { tw: { from: 'cn', to: 'tw' }, cn: { from: 'tw', to: 'cn' } };
var converters = {};  // made on first use: building one takes time the other may not need
var libraryLoad = null;  // pending load of full.js
var convertedListeners = [];  // called after each conversion of the page

// The function converting text into `mode` ('tw' or 'cn'), or null until full.js has loaded.
function converter(mode) {
  if (!converters[mode] && window.OpenCC) converters[mode] = window.OpenCC.Converter(CONVERSIONS[mode]);
  return converters[mode] || null;
}

// `text`, written in simplified characters, as the reader's script mode shows it.
function shown(text) {
  var convert = stored() === 'tw' ? converter('tw') : null;
  return convert ? convert(text) : text;
}

function libraryAddress() {
  return themeFolder() + 'full.js';
}

// A promise as the jQuery deferred the callers chain on (its callbacks run as soon as it is
// settled, as the page's conversion at document ready needs).
function deferredOf(promise) {
  var deferred = $.Deferred();
  promise.then(function () { deferred.resolve(); }, function () { deferred.reject(); });
  return deferred.promise();
}

// The load that early.js started in the head for a reader in traditional mode, if any; it is
// taken once, so that a retry after a failure fetches afresh.
function earlyLoad() {
  var started = takeEarly();
  return started ? deferredOf(started) : null;
}

// Resolves once OpenCC is there; rejects (after telling the reader) if full.js cannot be
// fetched or run. Callers chained while it loads run in the order they were chained. A
// later call after a failure tries again.
function ensureLibrary() {
  if (window.OpenCC) return $.Deferred().resolve().promise();
  if (libraryLoad) return libraryLoad;
  var address = libraryAddress();
  var load = earlyLoad() || deferredOf(loadScript(address));
  libraryLoad = load
    .then(function () {
      libraryLoad = null;
      if (!window.OpenCC) return $.Deferred().reject().promise();
    })
    .then(null, function () {
      libraryLoad = null;
      console.error('无法加载: ' + address);
      window.alert('繁简转换组件加载失败，请检查网络。');
      return $.Deferred().reject().promise();
    });
  return libraryLoad;
}

function convertTree(node, convert) {
  for (var child = node.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === 3) {
      if ($.trim(child.nodeValue)) child.nodeValue = convert(child.nodeValue);
    } else if (child.nodeType === 1 && !SKIPPED[child.nodeName]) {
      convertTree(child, convert);
    }
  }
}

function convertPage(mode) {
  var convert = converter(mode);
  if (!convert) return;
  ['.book-summary', '.page-inner', '.book-header h1'].forEach(function (selector) {
    $(selector).each(function () { convertTree(this, convert); });
  });
  // Controls that other features add outside those parts, with their tooltips: made before
  // or after the converter came, they show the script the page ends up in.
  $('[' + FOLLOWS + ']').each(function () {
    convertTree(this, convert);
    if (this.title) this.title = convert(this.title);
  });
  document.title = convert(document.title);
  $('.book').attr('lang', LANGUAGES[mode]);
}

// early.js keeps the page hidden while a traditional page waits for its conversion.
function revealPage() {
  $(document.documentElement).removeClass('opencc-pending');
}

function stored() {
  return storage.get(MODE_KEY) === 'tw' ? 'tw' : 'cn';
}

function modeLabel(mode) {
  return mode === 'tw' ? '简' : '繁';
}

// A click while the library loads shows the spinner and takes effect when it has loaded.
function onClick(event) {
  event.preventDefault();
  var button = $('.opencc-btn');
  if (!window.OpenCC) button.html('<i class="fa fa-spinner fa-spin"></i>');
  ensureLibrary().then(function () {
    var mode = stored() === 'cn' ? 'tw' : 'cn';
    convertPage(mode);
    button.text(modeLabel(mode));
    storage.set(MODE_KEY, mode);
    converted();
  }, function () {
    button.text(modeLabel(stored()));
  });
}

// `listener` runs after each conversion of the page (the converter is there then).
function onConverted(listener) {
  convertedListeners.push(listener);
}

function converted() {
  convertedListeners.forEach(function (listener) { listener(); });
}

// At document ready, before the runtime starts: a traditional page is converted as soon as
// the library is there (usually already, early.js fetched it from the head), and only then
// shown; `afterShown` runs then, in the script the page ends up in.
function applyStored(afterShown) {
  if (stored() !== 'tw') {
    revealPage();
    afterShown();
    return;
  }
  ensureLibrary().then(function () {
    convertPage('tw');
    converted();
  }).always(function () {
    revealPage();
    afterShown();
  });
}

// The toggle's text: the script it switches to.
function buttonText() {
  return modeLabel(stored());
}

// Once the runtime has made the toggle: still loading for the page's own conversion, it shows
// that, and the label once it is done (the way the toolbar wrote it, after a blank).
function showLoading() {
  if (!libraryLoad) return;
  $('.opencc-btn').html('<i class="fa fa-spinner fa-spin"></i>');
  libraryLoad.always(function () { $('.opencc-btn').text(' ' + modeLabel(stored())); });
}

// The language of what `shown` writes now, for documents made from it.
function language() {
  return stored() === 'tw' && converter('tw') ? LANGUAGES.tw : LANGUAGES.cn;
}

// `element`'s text and tooltip, written with `shown`, follow every later conversion too.
function follow(element) {
  $(element).attr(FOLLOWS, '');
}

export { stored, converter, shown, language, follow, applyStored, onConverted, onClick, buttonText, showLoading };
