// The words of the search that opened a page, marked on it in the script the page shows.
import * as scriptMode from './script_mode.js';
import { fragmentTarget } from './fragment.js';

var $ = window.jQuery;

// Result links carry the query's words under this parameter; the page they open marks them.
var PARAM = 'pagefind-highlight';

function terms() {
  if (!window.URLSearchParams) return [];
  return new URLSearchParams(location.search).getAll(PARAM).filter(function (term) {
    return $.trim(term) !== '';
  });
}

// Marks the words, converted to traditional characters when the page shows those, and brings
// the first into view unless the address names a heading.
function mark() {
  var words = terms();
  if (!words.length) return;
  var shown = scriptMode.stored() === 'tw' ? scriptMode.converter('tw') : null;
  if (shown) words = words.map(shown);
  import('/pagefind/pagefind-highlight.js').then(function (module) {
    var Kit = module.default || window.PagefindHighlight;
    // The kit reads the words from the address; here they come converted.
    var Highlight = class extends Kit {
      getHighlightParams() { return words; }
    };
    new Highlight({
      highlightParam: PARAM,
      markContext: '.page-inner',
      markOptions: { className: 'pagefind-highlight', exclude: ['.anchorjs-link'] },
      addStyles: false,
    });
    var first = $('.page-inner mark.pagefind-highlight')[0];
    if (first && !fragmentTarget()) first.scrollIntoView({ block: 'center' });
  }, function (error) {
    console.error('搜索词标记失败:', error);
  });
}

function clear() {
  $('mark.pagefind-highlight').each(function () {
    var parent = this.parentNode;
    while (this.firstChild) parent.insertBefore(this.firstChild, this);
    parent.removeChild(this);
    parent.normalize();
  });
}

export { PARAM, terms, mark, clear };
