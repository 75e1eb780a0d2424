// Read marks: every day page opened is kept in storage, and the sidebar shows a small tick
// beside the day pages already read.
(function (site) {
  'use strict';
  var $ = window.jQuery;
  var storage = site.storage;

  function readPages() {
    var list = storage.getJson(storage.keys.readPages);
    return $.isArray(list) ? list.filter(function (path) { return typeof path === 'string'; }) : [];
  }

  function markSidebar(pages) {
    var read = {};
    pages.forEach(function (path) { read[path] = true; });
    $('.summary li.menu-item-object-post > a').each(function () {
      var isRead = read[$(this).attr('href')] === true;
      $(this).toggleClass('read-mark', isRead);
    });
  }

  // When the script runs: the sidebar is in the document already.
  function start() {
    var pages = readPages();
    if (site.readingPlaces.kind() === 'day' && pages.indexOf(location.pathname) === -1) {
      pages.push(location.pathname);
      storage.set(storage.keys.readPages, JSON.stringify(pages));
    }
    markSidebar(pages);
  }

  site.readMarks = { start: start };
})(window.quenlorSite);
