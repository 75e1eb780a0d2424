#pragma once
// The window shell: windows, web views, the private schemes, the page bridge and the event loop.
// This header is all the program sees of it. The portable part (core/) routes invocations and
// answers the shell's own modules; a backend (gtk/ on WebKitGTK) owns the event loop, the
// windows and the transports, and implements run() and the AppHandle.

#include "bridge/grants.hpp"
#include "bridge/invocation.hpp"
#include "config/config.hpp"
#include "site/site_source.hpp"
#include "util/result.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::shell {

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string short_name;
};

// The compiled-in data the shell is run with; built once at start and moved into the shell.
struct AppContext {
  config::Config config;
  const site::SiteSource* site = nullptr;  // referenced, never copied
  PackageInfo package;
  bridge::GrantTable grants;
  std::vector<std::string> global_scripts;  // the page-bridge global objects, in order
};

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
  bool remember_placement = false;  // reopens at the size and place it was closed at
};

// The cloneable handle to the running application. Every member may be called from any thread;
// work that touches a window is carried to the main thread.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Runs `task` on the main thread, later.
  virtual void post(std::function<void()> task) = 0;

  // Asks the window `label` to evaluate `script` once in the document it holds (the first
  // document, if none has been committed yet). False when there is no such window.
  virtual bool evaluate_script(std::string_view label, std::string script) = 0;

  // Creates a window built in code, with the shell's defaults, whose web view loads `url`.
  // Waits (off the main thread) until the window exists or its creation failed.
  virtual Result<void> create_window(std::string label, std::string url) = 0;

  virtual bool has_window(std::string_view label) = 0;

  // The labels of the open windows, in label order.
  virtual std::vector<std::string> window_labels() = 0;

  // One of the granted "window:*" and "webview:*" state operations, for window `label`.
  virtual Result<nlohmann::ordered_json> window_operation(std::string_view operation, std::string_view label) = 0;

  // Dark or light window frame and scroll bars, as the site's theme asks; a backend without
  // the means says so.
  virtual Result<void> set_window_theme(std::string_view label, bool dark) {
    (void)label;
    (void)dark;
    return Failure{"window:set_theme is not supported on this platform"};
  }

  // The web engine's version, "major.minor.patch".
  virtual std::string engine_version() = 0;

  // The shell's clean-up step before the process ends on its own accord: the windows and web
  // views are released, so that what pages stored reaches the disk.
  virtual void clean_up() = 0;

  // Ends the process with `status` at once.
  [[noreturn]] virtual void exit(int status) = 0;
};

using AppPtr = std::shared_ptr<AppHandle>;

// Answers one invocation, now or later, through its responder; called on the main thread with
// the running application's handle, and never blocks.
using Handler = std::function<void(bridge::Invocation, const AppPtr&)>;
using HandlerTable = std::map<std::string, Handler, std::less<>>;

// What the program runs in the shell: its context, its commands (by exact name), the modules it
// adds to the shell's own (by module name, as the grant table allows) and the set-up hook, which
// is called once on the main thread after the configured windows exist.
struct Application {
  AppContext context;
  HandlerTable commands;
  HandlerTable modules;
  std::function<Result<void>(const AppPtr&)> set_up;
  // Called once on the main thread when window "main" has finished loading its first page.
  std::function<void()> first_page_shown;
};

// Runs the application's event loop on the calling (main) thread and returns the process's exit
// status: 0 when the last window has closed, 101 after a fatal failure (its message already
// written to standard error).
int run(Application application);

}  // namespace quenlor::shell
