// Where this document lives (its window and web view) and the bridge pattern in use.
(function () {
  'use strict';
  var internals = window.__QUENLOR_INTERNALS__;
  if (!internals || internals.metadata) return;
  Object.defineProperty(internals, 'metadata', {
    value: Object.freeze({
      currentWindow: Object.freeze({ label: @WINDOW_LABEL@ }),
      currentWebview: Object.freeze({ windowLabel: @WINDOW_LABEL@, label: @WEBVIEW_LABEL@ }),
    }),
  });
  Object.defineProperty(internals, 'pattern', { value: Object.freeze({ pattern: 'plain' }) });
})();
