#pragma once
// The GTK backend's state, owned by the main thread: the shell core, the web engine (WebKit's web
// context) and the windows by label.

#include "shell/core/shell_core.hpp"
#include "shell/core/window_operations.hpp"
#include "shell/core/window_placement.hpp"
#include "shell/core/window_registry.hpp"
#include "shell/gtk/gobject.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quenlor::shell::gtk {

inline constexpr std::string_view kBridgeScheme = "quenlor-ipc";
inline constexpr std::string_view kMessageHandler = "quenlor";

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
  std::string committed_address;  // of the document last committed; empty before the first
  std::vector<std::string> pending_scripts;
  DropState drop;
  std::optional<WindowPlacement> placement;  // kept between runs: see remember_placement()
  guint placement_timer = 0;                 // a write waiting for the window to settle
};

class ShellState {
 public:
  std::optional<ShellCore> core;  // made when run() starts
  GObjectPtr<WebKitWebContext> web_engine;
  WindowRegistry<Window> windows;
  std::thread::id main_thread;
  bool automation = false;
  bool ending = false;                   // the clean-up step runs: closing windows no longer ends the loop
  std::atomic<bool> loop_ended = false;  // run() has returned: posted work would never run

  Window* find(WebKitWebView* view);
  Window* find(WebKitUserContentManager* content);

  // Creates a window with its web view and starts its navigation (main thread).
  Result<void> create_window(const WindowOptions& options);

  // Evaluates `script` in the window's current document, or in its first one when nothing has
  // been committed yet; a failure is dropped.
  void evaluate(Window& window, std::string script);
  void forget(GtkWidget* toplevel);

  // Delivers an event to the page bridge's listeners of window `label`.
  void emit_event(Window& window, std::string_view event, const nlohmann::json& payload);
};

// The process's one shell (the event loop is process-wide).
ShellState& state();

// Wiring done by the other parts of the backend when a web view is made.
void connect_input_guards(WebKitWebView* view);
void connect_script_dialogs(WebKitWebView* view);
void connect_drop_target(Window& window);
void connect_message_channel(WebKitUserContentManager* content);
void register_schemes(WebKitWebContext* context);

// Opens `window` where it was closed last time, fitted to its screen (a first start keeps the
// configured size and centring), and keeps its placement on disk from then on.
void remember_placement(Window& window);

// What the window state operations read of `window`.
std::unique_ptr<WindowProbe> probe_window(Window& window);

}  // namespace quenlor::shell::gtk
