// The site's start, in the order it must happen. This script runs at the end of the body,
// before the book runtime (book.js, theme.js) exists: work that needs the runtime is queued on
// `window.gitbook`, a plain array that the runtime takes over and runs when the document is
// ready. A new feature adds its file to the build's list and its start here.
(function (site) {
  'use strict';
  var $ = window.jQuery;
  var queue = window.gitbook = window.gitbook || [];

  function onDocumentReady() {
    site.notesPage.applyMarks();
    site.scriptMode.applyStored();
    site.navigation.setUp();
  }

  function startRuntime() {
    // The runtime's start moves the focus to the page, and the focus scrolls the page so that
    // its top (under the sticky header) is at the window's top edge; the reading settings it
    // applies also move the text. Keep the page at the top, or bring the heading that the
    // address's fragment names back into view.
    var body = $('.book-body');
    var top = body.scrollTop();
    quietSectionTracker(body[0]);
    window.gitbook.page.hasChanged({
      page: {},
      file: {},
      book: {},
      gitbook: {},
      basePath: '.',
      config: { pluginsConfig: { fontsettings: { theme: 'white', family: 'sans', size: 2 } } },
    });
    // The runtime has laid the sidebar out itself now (website.css, `.with-summary`).
    if (site.earlySidebar) site.earlySidebar.done();
    var target = site.navigation.fragmentTarget();
    if (target) target.scrollIntoView();
    else body.scrollTop(top);
  }

  // The runtime's section tracker follows the menu's "chapter" entries of its own page; this
  // menu has none, and the tracker then fails on every scroll to the page's end (where it
  // looks for the last of them). Its handler, bound to the scroll container by the runtime's
  // start and again on every resize, is kept from running by this listener, bound before it.
  function quietSectionTracker(container) {
    if (!container || container.quenlorQuiet) return;
    container.quenlorQuiet = true;
    container.addEventListener('scroll', function (event) { event.stopImmediatePropagation(); });
  }

  function onWindowContentLoaded() {
    if (navigator.userAgent.toLowerCase().indexOf('tervalon') !== -1) {
      var follow = document.getElementById('app');
      if (follow) follow.style.display = 'none';
    }
    site.search.setUp();
  }

  $(onDocumentReady);
  queue.push(startRuntime);
  window.addEventListener('DOMContentLoaded', onWindowContentLoaded);
  site.shortcuts.bind();
  queue.push(site.readAloud.addButton);
  queue.push(site.scriptMode.addButton);
  site.continueReading.start();
  site.readMarks.start();
  site.today.start();
  site.print.start();
  site.citation.start();
  queue.push(site.today.addButton);
  queue.push(site.print.addButton);
  queue.push(site.notesPage.addButtons);
  queue.push(site.toolbar.bind);
  queue.push(site.readAloudWeek.addButton);
  queue.push(site.readAloudClear.bind);
  site.navigation.bindHeaderHiding();
})(window.quenlorSite);
