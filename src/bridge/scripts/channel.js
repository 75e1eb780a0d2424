// The web view's message channel, for documents of the site only: every text goes to the shell
// after the run's token, which no other document ever holds, so no other document (an outside
// page, or one that a redirect is about to replace) can speak through it.
(function () {
  'use strict';
  if (window.__QUENLOR_IPC__ || location.protocol + '//' + location.host !== @SITE_ORIGIN@) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[@MESSAGE_HANDLER@];
  if (!handler) return;
  var post = handler.postMessage.bind(handler);
  var token = @CHANNEL_TOKEN@;
  Object.defineProperty(window, '__QUENLOR_IPC__', {
    value: Object.freeze({ postMessage: function (text) { return post(token + String(text)); } }),
  });
})();
