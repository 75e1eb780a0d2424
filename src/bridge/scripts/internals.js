// The bridge's internal object: command invocation over the bridge scheme with the message
// channel as fallback, callback registration, file-path conversion, the module table and the
// operating-system constants. Runs at the start of every document, before the page's scripts.
(function () {
  'use strict';
  if (window.__QUENLOR_INTERNALS__) return;
  var channel = window.__QUENLOR_IPC__;
  var ipcBase = @IPC_BASE@;
  // Kept from document start, so a page that replaces fetch or JSON does not break the bridge.
  var nativeFetch = window.fetch ? window.fetch.bind(window) : null;
  var stringify = JSON.stringify;
  var parse = JSON.parse;

  function errorText(error) {
    if (typeof error === 'string') return error;
    if (error && typeof error === 'object' && 'message' in error) return String(error.message);
    return String(error);
  }

  function viaChannel(cmd, body) {
    // Only the site's documents hold the channel; nothing is granted to any other.
    if (!channel) return Promise.reject('Command ' + cmd + ' not allowed by ACL');
    return channel.postMessage(stringify({ cmd: cmd, args: body })).then(
      function (text) { return parse(text); },
      function (error) { throw errorText(error); });
  }

  function transport(cmd, args) {
    var body = args === undefined ? {} : args;
    if (!nativeFetch) return viaChannel(cmd, body);
    var request;
    try {
      // text/plain keeps the request simple: no preflight for the bridge scheme.
      request = nativeFetch(ipcBase + encodeURIComponent(cmd), {
        method: 'POST', body: stringify(body), headers: { 'Content-Type': 'text/plain' }, cache: 'no-store',
      });
    } catch (error) {
      return viaChannel(cmd, body);
    }
    return request.then(function (response) {
      return response.text().then(function (text) {
        if (response.ok) return parse(text);
        throw text;
      });
    }, function () {
      // The scheme is blocked for this page (for example an outside https page): use the channel.
      return viaChannel(cmd, body);
    });
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      transport(String(cmd), args).then(resolve, function (error) { reject(errorText(error)); });
    });
  }

  function transformCallback(callback, once) {
    var id = window.crypto.getRandomValues(new Uint32Array(1))[0];
    var name = '_' + id;
    Object.defineProperty(window, name, {
      configurable: true,
      writable: false,
      value: function (result) {
        if (once) delete window[name];
        return callback && callback(result);
      },
    });
    return id;
  }

  function unregisterCallback(id) { delete window['_' + id]; }

  function convertFileSrc(filePath, protocol) {
    return (protocol || 'asset') + '://localhost/' + encodeURIComponent(filePath);
  }

  Object.defineProperty(window, '__QUENLOR_SHELL__', { value: true });
  Object.defineProperty(window, '__QUENLOR_INTERNALS__', {
    value: {
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      convertFileSrc: convertFileSrc,
      modules: Object.create(null),
      os: Object.freeze({ platform: @OS_PLATFORM@, family: @OS_FAMILY@, eol: @OS_EOL@, arch: @OS_ARCH@ }),
      errorText: errorText,
    },
  });
})();
