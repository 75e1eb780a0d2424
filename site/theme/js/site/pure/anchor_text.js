// Where a highlight sits in a page's text, and finding it again in a later edition of the page.
// A highlight keeps its quote and some text on either side, never offsets alone: offsets go
// stale as soon as an edition adds or moves a paragraph, the quote and its context do not.
var CONTEXT = 32;  // characters of context kept on either side of a quote
var NEAR_ENOUGH = 0.6;  // share of the quote's character pairs a near match must have
var CONTEXT_TRUSTED = 8;  // characters of agreeing context that make an exact quote its own

// The anchor of [start, end) in `text`: the quote with its context.
export function anchorAt(text, start, end) {
  return {
    quote: text.slice(start, end),
    prefix: text.slice(Math.max(0, start - CONTEXT), start),
    suffix: text.slice(end, end + CONTEXT),
  };
}

// How many characters of context agree with the text around [start, end).
function contextScore(text, start, end, anchor) {
  var score = 0;
  var prefix = anchor.prefix || '';
  var suffix = anchor.suffix || '';
  while (score < prefix.length && text.charAt(start - 1 - score) === prefix.charAt(prefix.length - 1 - score)) score++;
  for (var i = 0; i < suffix.length && text.charAt(end + i) === suffix.charAt(i); i++) score++;
  return score;
}

function exactMatch(text, anchor) {
  var best = null;
  for (var at = text.indexOf(anchor.quote); at !== -1; at = text.indexOf(anchor.quote, at + 1)) {
    var score = contextScore(text, at, at + anchor.quote.length, anchor);
    if (!best || score > best.score) best = { start: at, end: at + anchor.quote.length, score: score };
  }
  return best && { start: best.start, end: best.end, how: 'exact', score: best.score };
}

function pairCounts(text) {
  var counts = {};
  for (var i = 0; i + 1 < text.length; i++) {
    var pair = text.substr(i, 2);
    counts[pair] = (counts[pair] || 0) + 1;
  }
  return counts;
}

// The share of `a`'s adjacent character pairs that `b` also has (Dice's coefficient).
function likeness(a, b) {
  if (a.length < 2 || b.length < 2) return a === b ? 1 : 0;
  var counts = pairCounts(a);
  var shared = 0;
  for (var i = 0; i + 1 < b.length; i++) {
    var pair = b.substr(i, 2);
    if (counts[pair] > 0) {
      counts[pair]--;
      shared++;
    }
  }
  return (2 * shared) / (a.length + b.length - 2);
}

// The context still there with the quote's text changed between: the text between them,
// when it is still like the quote.
function contextMatch(text, anchor) {
  var prefix = (anchor.prefix || '').slice(-12);
  var suffix = (anchor.suffix || '').slice(0, 12);
  if (prefix.length < 4 || suffix.length < 4) return null;
  var length = anchor.quote.length;
  for (var at = text.indexOf(prefix); at !== -1; at = text.indexOf(prefix, at + 1)) {
    var start = at + prefix.length;
    var end = text.indexOf(suffix, start);
    if (end === -1 || end - start > 2 * length + 10) continue;
    if (likeness(anchor.quote, text.slice(start, end)) >= NEAR_ENOUGH) return { start: start, end: end, how: 'context' };
  }
  return null;
}

// The stretch of the quote's length sharing most of its character pairs, counted in one pass
// with a sliding window.
function nearMatch(text, anchor) {
  var quote = anchor.quote;
  var pairs = quote.length - 1;
  if (pairs < 4 || text.length < quote.length) return null;
  var wanted = pairCounts(quote);
  var held = {};
  var shared = 0;
  var best = { shared: -1, start: 0 };
  function take(i, step) {
    var pair = text.substr(i, 2);
    if (!wanted[pair]) return;
    if (step > 0 && (held[pair] || 0) < wanted[pair]) shared++;
    held[pair] = (held[pair] || 0) + step;
    if (step < 0 && held[pair] < wanted[pair]) shared--;
  }
  for (var i = 0; i + 1 < text.length; i++) {
    take(i, 1);
    if (i >= pairs) take(i - pairs, -1);
    var first = i - pairs + 1;
    if (first >= 0 && shared > best.shared) best = { shared: shared, start: first };
  }
  if (best.shared / pairs < NEAR_ENOUGH) return null;
  // The window may carry a character or two of the text around the changed quote: end it
  // where the quote's pairs begin and end.
  var start = best.start;
  var end = best.start + quote.length;
  while (end - start > 2 && !wanted[text.substr(start, 2)]) start++;
  while (end - start > 2 && !wanted[text.substr(end - 2, 2)]) end--;
  return { start: start, end: end, how: 'near' };
}

// Where the anchor is in `text` now: { start, end, how } (how: 'exact', 'context' or 'near'),
// or null when it cannot be found. An exact quote whose context does not agree is another copy
// of the same words: when the highlight's own context is still there with text like the quote
// between, that is its place, edited, and it comes first; otherwise the copy does.
export function find(text, anchor) {
  if (!anchor || !anchor.quote) return null;
  var exact = exactMatch(text, anchor);
  var context = (anchor.prefix || '').length + (anchor.suffix || '').length;
  var place = exact && exact.score >= Math.min(CONTEXT_TRUSTED, context) ? exact
    : contextMatch(text, anchor) || exact || nearMatch(text, anchor);
  return place && { start: place.start, end: place.end, how: place.how };
}
