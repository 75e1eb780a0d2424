// Copy with citation: text copied from a day or hymn page is followed by a line naming where it
// comes from, in the script the page is shown in; a short copy (a word) stays plain.
(function (site) {
  'use strict';
  var $ = window.jQuery;
  var MIN_CHARACTERS = 10;
  var BOOK_SIGN = /📖/g;

  function citation() {
    var places = site.readingPlaces;
    var trail = places.dayTrail();
    var line = trail ? '《' + trail.series + '》' + trail.lesson + ' ' + trail.day : places.pageName();
    line = $.trim(line.replace(BOOK_SIGN, ''));
    return line ? '——' + line : '';
  }

  function inPageText(node) {
    var element = node && (node.nodeType === 1 ? node : node.parentNode);
    return !!element && $(element).closest('.page-inner').length > 0;
  }

  function onCopy(event) {
    var selection = window.getSelection();
    if (!selection || selection.isCollapsed || !inPageText(selection.anchorNode)) return;
    var text = selection.toString();
    if (Array.from($.trim(text)).length < MIN_CHARACTERS) return;
    var cite = citation();
    var clipboard = event.clipboardData;
    if (!cite || !clipboard) return;
    clipboard.setData('text/plain', text.replace(/\s+$/, '') + '\n' + cite);
    event.preventDefault();
  }

  // On day and hymn pages, when the script runs.
  function start() {
    var kind = site.readingPlaces.kind();
    if (kind === 'day' || kind === 'hymn') document.addEventListener('copy', onCopy);
  }

  site.citation = { start: start };
})(window.quenlorSite);
