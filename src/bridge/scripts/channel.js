// The web view's message channel, for documents of the site only: every text goes to the shell
// after the run's token, which no other document ever holds, so no other document (an outside
// page, or one that a redirect is about to replace) can speak through it.
(function () {
  'use strict';
  if (window.__QUENLOR_IPC__ || location.protocol + '//' + location.host !== @SITE_ORIGIN@) return;
  var token = @CHANNEL_TOKEN@;
  var webview = window.chrome && window.chrome.webview;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[@MESSAGE_HANDLER@];
  var postMessage;
  if (handler) {
    var post = handler.postMessage.bind(handler);
    postMessage = function (text) { return post(token + String(text)); };
  } else if (webview) {
    // WebView2's channel has no replies: each message carries a number, and the shell answers
    // with a message {id, ok, text | error} naming it. Each document starts its numbers at a
    // random place (below 2^48: at most 15 digits, exact in a number), so that an answer meant
    // for a call of the document before it, whose window has navigated since, names none of its
    // own calls.
    var send = webview.postMessage.bind(webview);
    var waiting = new Map();
    var last = window.crypto.getRandomValues(new Uint32Array(1))[0] * 0x10000;
    webview.addEventListener('message', function (event) {
      var reply = event.data;
      var settle = reply && typeof reply === 'object' ? waiting.get(reply.id) : undefined;
      if (!settle) return;
      waiting.delete(reply.id);
      settle(reply);
    });
    postMessage = function (text) {
      return new Promise(function (resolve, reject) {
        var id = ++last;
        waiting.set(id, function (reply) {
          if (reply.ok) resolve(reply.text);
          else reject(reply.error);
        });
        send(id + ' ' + token + String(text));
      });
    };
  } else {
    return;
  }
  Object.defineProperty(window, '__QUENLOR_IPC__', { value: Object.freeze({ postMessage: postMessage }) });
})();
