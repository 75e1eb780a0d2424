// What the site's scripts share: the one namespace through which each feature offers its small
// interface to the others (`window.quenlorSite`), the local-storage keys with safe access to
// them, and the theme's script folder. The build puts this file first in both early.js (the head) and js.js (the end of the
// body), so each stands alone; the second run only defines the same things again.
(function () {
  'use strict';
  var site = window.quenlorSite = window.quenlorSite || {};

  // Every key the site keeps in local storage. The reading settings' ":fontState" and the
  // sidebar's ":sidebar" are the book runtime's own, kept under its own prefix.
  site.storage = {
    keys: {
      sidebarScroll: 'sidebarScrollPos',
      pageScroll: function (path) { return 'scrollPos-' + path; },
      scriptMode: 'gitbook-opencc-mode',
      lastSearch: 'searchLastQuery',
      notes: 'quenlorNotes',
      lastRead: 'readingLastPage',
      readPages: 'readingReadPages',
      readAloudSpeed: 'readAloudSpeed',
    },
    get: function (key) {
      try { return window.localStorage.getItem(key); } catch (e) { return null; }
    },
    // The value kept as JSON; null when nothing is kept or what is kept is damaged.
    getJson: function (key) {
      try { return JSON.parse(this.get(key)); } catch (e) { return null; }
    },
    set: function (key, value) {
      try { window.localStorage.setItem(key, value); } catch (e) { /* storage full or disabled */ }
    },
  };

  // The folder js.js was loaded from, where the theme's other scripts are.
  site.themeFolder = function () {
    var scripts = document.getElementsByTagName('script');
    for (var i = 0; i < scripts.length; i++) {
      var src = scripts[i].getAttribute('src');
      if (src && src.indexOf('js.js') !== -1) return src.slice(0, src.lastIndexOf('/') + 1);
    }
    return '';
  };
})();
