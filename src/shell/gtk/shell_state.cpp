#include "shell/gtk/shell_state.hpp"

#include "bridge/page_scripts.hpp"
#include "shell/gtk/icon.hpp"
#include "shell/gtk/print.hpp"

namespace quenlor::shell::gtk {

namespace {

void on_destroy(GtkWidget* toplevel, gpointer) { state().forget(toplevel); }

// A page closing itself takes the whole native window with it; the destroy signal then leads to
// forget().
void on_close(WebKitWebView*, gpointer toplevel) { gtk_widget_destroy(GTK_WIDGET(toplevel)); }

// Pages never get a window of their own: every new-window request is answered with none.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Two load events count here: a finished load is reported to the core, and a committed one records
// the address and, the first time, releases the waiting scripts.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  auto* window = state().find(view);
  if (!window) return;
  if (event == WEBKIT_LOAD_FINISHED) return state().core->page_shown(window->label);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // The address of the document now shown: a redirect's target is known here, not before.
  const bool first = window->committed_address.empty();
  // Set before the queue is run: evaluate() would otherwise find the address empty and queue each
  // script again.
  window->committed_address = to_string(webkit_web_view_get_uri(view));
  if (!first) return;
  auto pending = std::move(window->pending_scripts);
  window->pending_scripts.clear();
  for (auto& script : pending)
    state().evaluate(*window, std::move(script));
}

}  // namespace

ShellState& state() {
  static ShellState* shell = new ShellState();  // lives until the process ends
  return *shell;
}

Window* ShellState::find(WebKitWebView* view) {
  return windows.find_if([view](const Window& window) { return window.view == view; });
}

Window* ShellState::find(WebKitUserContentManager* content) {
  return windows.find_if([content](const Window& window) { return window.content.get() == content; });
}

Result<void> ShellState::create_window(const WindowOptions& options) {
  if (windows.find(options.label)) return Failure{"a window with the label `" + options.label + "` already exists"};
  if (options.label.empty()) return Failure{"a window needs a label"};

  auto window = std::make_unique<Window>();
  window->label = options.label;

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
  if (options.remember_placement) remember_placement(*window);

  window->content.reset(webkit_user_content_manager_new());
  const auto scripts = core->document_scripts(options.label);
  const GUserScriptPtr user_script(webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                          nullptr));
  webkit_user_content_manager_add_script(window->content.get(), user_script.get());
  connect_message_channel(window->content.get());

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_engine.get(),
                                            "user-content-manager", window->content.get(),
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  window->view = view;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // No back-forward page cache: WebKitGTK freezes a page kept there with its IndexedDB
  // transactions still open, and every later transaction of the site origin (the kept
  // read-aloud answers among them) then waits behind them for good. Site pages load from memory,
  // and the site restores the reading place itself, so a fresh load costs little.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  gtk_container_add(GTK_CONTAINER(toplevel), GTK_WIDGET(view));

  g_signal_connect(toplevel, "destroy", G_CALLBACK(on_destroy), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close), toplevel);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  connect_input_guards(view);
  connect_script_dialogs(view);
  connect_print(view);
  Window& stored = windows.add(std::move(window));
  if (options.file_drop) connect_drop_target(stored);

  webkit_web_view_load_uri(view, options.url.c_str());
  if (options.visible) gtk_widget_show_all(toplevel);
  return {};
}

// An empty committed address means no document has been shown yet, so the script waits in the
// window's queue.
void ShellState::evaluate(Window& window, std::string script) {
  if (window.committed_address.empty()) {
    window.pending_scripts.push_back(std::move(script));
    return;
  }
  // No callback: a failed evaluation is dropped without a message.
  webkit_web_view_evaluate_javascript(window.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// An event sent before the first document is therefore queued like any other script, not lost.
void ShellState::emit_event(Window& window, std::string_view event, const nlohmann::json& payload) {
  evaluate(window, bridge::event_delivery_script(event, payload));
}

void ShellState::forget(GtkWidget* toplevel) {
  windows.take_if([toplevel](const Window& window) { return window.toplevel == toplevel; });
  if (windows.empty() && !ending) gtk_main_quit();
}

}  // namespace quenlor::shell::gtk
