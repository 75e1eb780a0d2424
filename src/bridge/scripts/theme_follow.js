// Tells the shell whether a site page shows the night theme, so that the window's frame and
// scroll bars darken with it and return to light with the other themes. Only site pages hold
// the grant to say so; any other page does not ask.
(function () {
  'use strict';
  var internals = window.__QUENLOR_INTERNALS__;
  if (!internals || window.location.origin !== @SITE_ORIGIN@) return;
  var kNightClass = 'color-theme-2';
  var told = null;

  function tell(book) {
    var theme = book.classList.contains(kNightClass) ? 'dark' : 'light';
    if (theme === told) return;
    told = theme;
    // A refusal changes nothing the reader needs: the page itself is drawn in its theme.
    internals.invoke('window:set_theme', { theme: theme }).then(null, function () {});
  }

  function follow() {
    var book = document.querySelector('.book');
    if (!book) return;
    tell(book);
    new MutationObserver(function () { tell(book); }).observe(book, { attributes: true, attributeFilter: ['class'] });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', follow);
  else follow();
})();
