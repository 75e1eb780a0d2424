#pragma once
// The window shell: windows, web views, the private schemes, the page bridge and the event loop.
// A narrow interface; gtk/ implements it on WebKitGTK.

#include "bridge/grants.hpp"
#include "bridge/invocation.hpp"
#include "config/config.hpp"
#include "site/site_source.hpp"
#include "util/outcome.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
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

using Done = Outcome<std::monostate>;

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
  virtual Done create_window(std::string label, std::string url) = 0;

  virtual bool has_window(std::string_view label) = 0;

  // The shell's clean-up step before the process ends on its own accord.
  virtual void clean_up() = 0;

  // Ends the process with `status` at once.
  [[noreturn]] virtual void exit(int status) = 0;
};

using AppPtr = std::shared_ptr<AppHandle>;

// An extension of the shell: initialised when the application is built, then answers the
// granted operations "<name>:*".
struct Extension {
  std::string name;
  std::function<Done(const AppContext&)> init;
  std::function<void(bridge::Invocation, const AppPtr&)> handle;
};

struct Builder {
  std::vector<Extension> extensions;
  // The command dispatcher: true when it took the invocation (main thread, never blocks).
  std::function<bool(bridge::Invocation&, const AppPtr&)> commands;
  // Called once on the main thread after the configured windows exist.
  std::function<Done(const AppPtr&)> setup;
};

// Builds the application from the builder and the context, runs its event loop on the calling
// (main) thread and returns the process's exit status: 0 when the last window has closed, 101
// after a fatal failure (its message already written to standard error).
int run(Builder builder, AppContext context);

}  // namespace quenlor::shell
