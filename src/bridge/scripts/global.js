// The page bridge's global object, reachable from any page script as window.__QUENLOR__.
(function () {
  'use strict';
  var internals = window.__QUENLOR_INTERNALS__;
  if (!internals || window.__QUENLOR__) return;
  var invoke = internals.invoke;
  var label = internals.metadata.currentWindow.label;

  function call(operation) {
    return function (args) { return invoke(operation, args || {}); };
  }
  function onWindow(operation) {
    return function (windowLabel) { return invoke(operation, { label: windowLabel || label }); };
  }

  function listen(event, handler) {
    var id = internals.events.add(event, handler);
    return invoke('event:listen', { event: event, id: id }).then(function () {
      return function () {
        internals.events.remove(event, id);
        return invoke('event:unlisten', { event: event, id: id });
      };
    }, function (error) {
      internals.events.remove(event, id);
      throw error;
    });
  }

  var windowModule = { label: label, list: call('window:list'), toggleMaximize: onWindow('window:toggle_maximize') };
  ['title', 'theme', 'inner_size', 'outer_size', 'inner_position', 'outer_position', 'scale_factor',
   'current_monitor', 'primary_monitor', 'available_monitors', 'cursor_position', 'is_maximized', 'is_minimized',
   'is_fullscreen', 'is_focused', 'is_visible', 'is_enabled', 'is_decorated', 'is_resizable', 'is_closable',
   'is_maximizable', 'is_minimizable', 'is_always_on_top'].forEach(function (name) {
    var camel = name.replace(/_([a-z])/g, function (m, c) { return c.toUpperCase(); });
    windowModule[camel] = onWindow('window:' + name);
  });

  var bridge = {
    invoke: invoke,
    transformCallback: internals.transformCallback,
    convertFileSrc: internals.convertFileSrc,
    event: {
      listen: listen,
      once: function (event, handler) {
        var stop = null;
        return listen(event, function (message) { if (stop) stop(); handler(message); }).then(function (unlisten) {
          stop = unlisten;
          return unlisten;
        });
      },
      emit: function (event, payload) { return invoke('event:emit', { event: event, payload: payload }); },
      emitTo: function (target, event, payload) {
        return invoke('event:emit_to', { target: target, event: event, payload: payload });
      },
    },
    app: {
      getName: call('app:name'), getVersion: call('app:version'), getIdentifier: call('app:identifier'),
      getPackageType: call('app:package_type'), getShellVersion: call('app:shell_version'),
    },
    path: {
      sep: internals.path.sep, delimiter: internals.path.delimiter,
      resolveDirectory: function (directory) { return invoke('path:resolve_directory', { directory: directory }); },
      resolve: function () { return invoke('path:resolve', { paths: Array.prototype.slice.call(arguments) }); },
      join: function () { return invoke('path:join', { paths: Array.prototype.slice.call(arguments) }); },
      normalize: function (p) { return invoke('path:normalize', { path: p }); },
      dirname: function (p) { return invoke('path:dirname', { path: p }); },
      basename: function (p, ext) { return invoke('path:basename', { path: p, ext: ext }); },
      extname: function (p) { return invoke('path:extname', { path: p }); },
      isAbsolute: function (p) { return invoke('path:is_absolute', { path: p }); },
    },
    window: windowModule,
    webview: {
      label: internals.metadata.currentWebview.label,
      list: call('webview:list'),
      position: onWindow('webview:position'),
      size: onWindow('webview:size'),
    },
  };
  internals.modules.core = bridge;
  Object.defineProperty(window, '__QUENLOR__', { value: bridge, enumerable: true });
})();
