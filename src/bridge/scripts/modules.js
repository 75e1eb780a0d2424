// Start-up of the built-in modules: path constants and the event system's listener registry,
// through which the shell delivers events (the drag events among them) to the page.
(function () {
  'use strict';
  var internals = window.__QUENLOR_INTERNALS__;
  if (!internals || internals.events) return;
  // The shell's events (drags of files among them) reach the site's documents only.
  var siteDocument = location.protocol + '//' + location.host === @SITE_ORIGIN@;
  Object.defineProperty(internals, 'path', { value: Object.freeze({ sep: @PATH_SEP@, delimiter: @PATH_DELIMITER@ }) });

  var listeners = Object.create(null);
  var nextId = 1;
  Object.defineProperty(internals, 'events', {
    value: Object.freeze({
      add: function (event, handler) {
        var id = nextId++;
        (listeners[event] = listeners[event] || []).push({ id: id, handler: handler });
        return id;
      },
      remove: function (event, id) {
        var list = listeners[event];
        if (!list) return;
        listeners[event] = list.filter(function (entry) { return entry.id !== id; });
      },
      deliver: function (event, payload) {
        if (!siteDocument) return;
        (listeners[event] || []).slice().forEach(function (entry) {
          try { entry.handler({ event: event, id: entry.id, payload: payload }); } catch (error) { setTimeout(function () { throw error; }); }
        });
      },
    }),
  });
})();
