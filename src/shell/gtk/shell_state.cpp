#include "shell/gtk/shell_state.hpp"

#include "bridge/page_scripts.hpp"
#include "shell/gtk/icon.hpp"

namespace quenlor::shell::gtk {

namespace {

void on_destroy(GtkWidget* toplevel, gpointer) { state().forget(toplevel); }

void on_close(WebKitWebView*, gpointer toplevel) { gtk_widget_destroy(GTK_WIDGET(toplevel)); }

// Pages never get a window of their own: every new-window request is answered with none.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = state().find(view);
  if (!window || window->committed) return;
  window->committed = true;
  auto pending = std::move(window->pending_scripts);
  window->pending_scripts.clear();
  for (auto& script : pending) state().evaluate(*window, std::move(script));
}

// The backend's message channel: the text goes to the shell with the document's token, so a
// frame of another origin (which cannot read the token) cannot speak for the document.
std::string channel_script(const std::string& token) {
  return "(function () {\n"
         "  'use strict';\n"
         "  if (window.__QUENLOR_IPC__) return;\n"
         "  var handlers = window.webkit && window.webkit.messageHandlers;\n"
         "  var handler = handlers && handlers." + std::string(kMessageHandler) + ";\n"
         "  var post = handler ? handler.postMessage.bind(handler) : null;\n"
         "  var token = " + bridge::js_string(token) + ";\n"
         "  Object.defineProperty(window, '__QUENLOR_IPC__', { value: Object.freeze({\n"
         "    postMessage: function (text) {\n"
         "      return post ? post(token + String(text)) : Promise.reject('the message channel is not available');\n"
         "    },\n"
         "  }) });\n"
         "})();\n";
}

}  // namespace

ShellState& state() {
  static ShellState* shell = new ShellState();  // lives until the process ends
  return *shell;
}

Window* ShellState::find(std::string_view label) {
  const auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

Window* ShellState::find(WebKitWebView* view) {
  for (auto& [label, window] : windows) {
    if (window->view == view) return window.get();
  }
  return nullptr;
}

Window* ShellState::find(WebKitUserContentManager* content) {
  for (auto& [label, window] : windows) {
    if (window->content.get() == content) return window.get();
  }
  return nullptr;
}

std::string document_scripts(const std::string& label) {
  auto& shell = state();
  bridge::DocumentScriptSettings settings;
  settings.window_label = label;
  settings.webview_label = label;
  settings.ipc_base = std::string(kBridgeScheme) + "://localhost/";
  std::string text = channel_script(shell.channel_token) + bridge::shell_document_scripts(settings);
  if (shell.context.config.security.global_page_bridge) {
    for (const auto& script : shell.context.global_scripts) text += script;
  }
  return text;
}

Done ShellState::create_window(const WindowOptions& options) {
  if (find(options.label)) return Failure{"a window with the label `" + options.label + "` already exists"};
  if (options.label.empty()) return Failure{"a window needs a label"};

  auto window = std::make_unique<Window>();
  window->label = options.label;
  window->origin = origin_of(options.url);

  // The native window first, then its web view.
  GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->toplevel = toplevel;
  gtk_window_set_title(GTK_WINDOW(toplevel), options.title.empty() ? g_get_application_name() : options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(toplevel), static_cast<int>(options.width), static_cast<int>(options.height));
  if (options.center) gtk_window_set_position(GTK_WINDOW(toplevel), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(toplevel), options.resizable);
  gtk_window_set_decorated(GTK_WINDOW(toplevel), options.decorations);
  if (options.maximized) gtk_window_maximize(GTK_WINDOW(toplevel));
  if (options.fullscreen) gtk_window_fullscreen(GTK_WINDOW(toplevel));
  apply_window_icon(GTK_WINDOW(toplevel));

  window->content.reset(webkit_user_content_manager_new());
  const auto scripts = document_scripts(options.label);
  WebKitUserScript* user_script =
      webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(window->content.get(), user_script);
  webkit_user_script_unref(user_script);
  connect_message_channel(window->content.get());

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                            "user-content-manager", window->content.get(),
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  window->view = view;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  gtk_container_add(GTK_CONTAINER(toplevel), GTK_WIDGET(view));

  g_signal_connect(toplevel, "destroy", G_CALLBACK(on_destroy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close), toplevel);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  connect_input_guards(view);
  Window& stored = *windows.emplace(options.label, std::move(window)).first->second;
  if (options.file_drop) connect_drop_target(stored);

  webkit_web_view_load_uri(view, options.url.c_str());
  if (options.visible) gtk_widget_show_all(toplevel);
  return std::monostate{};
}

void ShellState::evaluate(Window& window, std::string script) {
  if (!window.committed) {
    window.pending_scripts.push_back(std::move(script));
    return;
  }
  // No callback: a failed evaluation is dropped without a message.
  webkit_web_view_evaluate_javascript(window.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void ShellState::forget(GtkWidget* toplevel) {
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if (it->second->toplevel == toplevel) {
      windows.erase(it);
      break;
    }
  }
  if (windows.empty()) gtk_main_quit();
}

std::string origin_of(std::string_view uri) {
  const std::string text(uri);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return "null";
  std::string origin = "null";
  if (const char* host = g_uri_get_host(parsed); host && *host) {
    origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
    if (const int port = g_uri_get_port(parsed); port != -1) origin += ":" + std::to_string(port);
  }
  g_uri_unref(parsed);
  return origin;
}

}  // namespace quenlor::shell::gtk
