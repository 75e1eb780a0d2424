// Runs in the page's head, before anything is painted. A reader in traditional mode must never
// see the page in simplified characters first: the page is kept hidden (website.css,
// `opencc-pending`) while the converter loads, and js.js converts it and shows it. The load
// starts here, in parallel with the rest of the page, so that it is usually done by the time
// the document is ready. In simplified mode this does nothing and nothing is loaded.
(function (site) {
  'use strict';
  if (site.storage.get(site.storage.keys.scriptMode) !== 'tw') return;
  var self = document.currentScript;
  if (!self || !window.Promise) return;
  document.documentElement.className += ' opencc-pending';
  var address = self.src.slice(0, self.src.lastIndexOf('/') + 1) + 'full.js';
  window.quenlorConverterLoad = new Promise(function (resolve, reject) {
    var script = document.createElement('script');
    script.src = address;
    script.async = true;
    script.onload = resolve;
    script.onerror = function () { reject(new Error('无法加载: ' + address)); };
    document.head.appendChild(script);
  });
  // Nobody waits for a rejection until the document is ready; it is handled there.
  window.quenlorConverterLoad.catch(function () {});
})(window.quenlorSite);
