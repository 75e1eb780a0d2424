#pragma once
// The GTK shell's state, owned by the main thread: the web context, the windows by label and
// the page bridge's router.

#include "bridge/router.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quenlor::shell::gtk {

inline constexpr std::string_view kBridgeScheme = "quenlor-ipc";
inline constexpr std::string_view kMessageHandler = "quenlor";

// How a window is made: from the configuration record, or in code with the shell's defaults.
struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;  // empty: the program's name
  double width = 800;
  double height = 600;
  bool center = false;
  bool resizable = true;
  bool decorations = true;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool file_drop = true;
};

struct DropState {
  enum class List {
    unknown,   // its data has not arrived yet
    files,     // it holds local files, and the page has heard the drag enter
    no_files,  // it holds none: the source is told that no drop is taken
  };
  bool inside = false;    // a drag offering a URI list is over the view
  bool dropping = false;  // a drop is waiting for its data
  List list = List::unknown;
};

struct Window {
  std::string label;
  GtkWidget* toplevel = nullptr;  // owned by GTK until destroyed
  WebKitWebView* view = nullptr;  // child of toplevel
  GObjectPtr<WebKitUserContentManager> content;
  std::string origin;  // of the start address, for Access-Control-Allow-Origin
  bool committed = false;
  std::vector<std::string> pending_scripts;
  DropState drop;
};

class ShellState {
 public:
  AppContext context;
  Builder builder;
  std::optional<bridge::Router> router;
  GObjectPtr<WebKitWebContext> web_context;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  std::string channel_token;  // known only to the documents' bridge scripts
  AppPtr app;
  std::thread::id main_thread;
  bool automation = false;

  Window* find(std::string_view label);
  Window* find(WebKitWebView* view);
  Window* find(WebKitUserContentManager* content);

  // Creates a window with its web view and starts its navigation (main thread).
  Done create_window(const WindowOptions& options);

  // Evaluates `script` in the window's current document, or in its first one when nothing has
  // been committed yet; a failure is dropped.
  void evaluate(Window& window, std::string script);
  void forget(GtkWidget* toplevel);
};

// The process's one shell (the event loop is process-wide).
ShellState& state();

// The origin of an address: scheme "://" host [":" port]; "null" when it has none.
std::string origin_of(std::string_view uri);

// Wiring done by the other parts of the backend when a web view is made.
void connect_input_guards(WebKitWebView* view);
void connect_drop_target(Window& window);
void connect_message_channel(WebKitUserContentManager* content);
void register_schemes(WebKitWebContext* context);

// The document-start scripts of a web view in window `label`.
std::string document_scripts(const std::string& label);

// Built-in operations granted to the caller (main thread).
void answer_operation(bridge::Invocation invocation);

// Delivers an event to the page bridge's listeners of one window, or of all when label is empty.
void emit_event(std::string_view target_label, std::string_view event, const nlohmann::json& payload);

}  // namespace quenlor::shell::gtk
