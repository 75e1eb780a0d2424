// Continue where the reader left off: every day or hymn page is remembered as the last page
// read, and the home page offers it above the directory. Following the link restores the
// page's own scroll position, which navigation.js keeps per page.
(function (site) {
  'use strict';
  var $ = window.jQuery;
  var storage = site.storage;
  var places = site.readingPlaces;

  function lastRead() {
    var value = storage.getJson(storage.keys.lastRead);
    return value && places.isSitePath(value.path) && typeof value.name === 'string' && value.name ? value : null;
  }

  function remember() {
    var name = places.pageName();
    if (name) storage.set(storage.keys.lastRead, JSON.stringify({ path: location.pathname, name: name }));
  }

  // The line goes in while the page is still in simplified characters, so the page's own
  // conversion turns it with the rest; the stored name was kept in simplified characters too.
  function showOnHome() {
    var last = lastRead();
    if (!last) return;
    var line = $('<p class="reading-continue"></p>').text('继续阅读：');
    line.append($('<a target="_self"></a>').attr('href', last.path).text(last.name));
    places.homeLine(1, line);
  }

  // When the script runs, before the page's conversion at document ready.
  function start() {
    var kind = places.kind();
    if (kind === 'day' || kind === 'hymn') remember();
    else if (kind === 'home') showOnHome();
  }

  site.continueReading = { start: start };
})(window.quenlorSite);
