// The update service's module on the page bridge's global object: window.__QUENLOR__.updater.
(function () {
  'use strict';
  var internals = window.__QUENLOR_INTERNALS__;
  var bridge = window.__QUENLOR__;
  if (!internals || !bridge || bridge.updater) return;
  function call(operation) {
    return function (args) { return internals.invoke(operation, args || {}); };
  }
  var updater = Object.freeze({
    check: call('updater:check'),
    download: call('updater:download'),
    install: call('updater:install'),
    downloadAndInstall: call('updater:download_and_install'),
  });
  internals.modules.updater = updater;
  Object.defineProperty(bridge, 'updater', { value: updater, enumerable: true });
})();
