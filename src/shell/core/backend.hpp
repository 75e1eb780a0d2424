#pragma once
// What a backend does for the application handle that every backend shares (app_handle.hpp):
// carry work to its main thread, and the window work only its window system can do there.

#include "shell/core/window_operations.hpp"
#include "shell/core/window_registry.hpp"
#include "shell/shell.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::shell {

class Backend {
 public:
  virtual ~Backend() = default;

  // Any thread.
  virtual bool on_main_thread() const = 0;
  // Runs `task` on the main thread, later; false when the event loop has ended and never will.
  virtual bool post(std::function<void()> task) = 0;
  // The web engine's version, "major.minor.patch".
  virtual std::string engine_version() = 0;

  // The main thread only.
  virtual std::vector<std::string> window_labels() = 0;
  virtual bool has_window(std::string_view label) = 0;
  // False when there is no window `label`.
  virtual bool evaluate(std::string_view label, std::string script) = 0;
  // `done` runs once the window and its web view exist or could not be made, at once or later.
  virtual void create_window(const WindowOptions& options, std::function<void(Result<void>)> done) = 0;
  // Null when there is no window `label`.
  virtual std::unique_ptr<WindowProbe> probe(std::string_view label) = 0;
  // False when there is no window `label`.
  virtual bool set_theme(std::string_view label, bool dark) = 0;
  // Destroys every window and web view and lets the web engine finish with them (bounded), so
  // that what the pages stored reaches the disk before the process ends.
  virtual void release_windows() = 0;
};

// A backend whose windows are kept in a registry: the label is looked up here, once, and the
// backend acts on the window it names.
template <typename Window>
class RegistryBackend : public Backend {
 public:
  explicit RegistryBackend(WindowRegistry<Window>& windows) : windows_(windows) {}

  std::vector<std::string> window_labels() final { return windows_.labels(); }

  bool has_window(std::string_view label) final { return windows_.find(label) != nullptr; }

  bool evaluate(std::string_view label, std::string script) final {
    Window* window = windows_.find(label);
    if (window) evaluate_in(*window, std::move(script));
    return window != nullptr;
  }

  std::unique_ptr<WindowProbe> probe(std::string_view label) final {
    Window* window = windows_.find(label);
    return window ? probe_of(*window) : nullptr;
  }

  bool set_theme(std::string_view label, bool dark) final {
    Window* window = windows_.find(label);
    if (window) set_theme_of(*window, dark);
    return window != nullptr;
  }

 protected:
  virtual void evaluate_in(Window& window, std::string script) = 0;
  virtual std::unique_ptr<WindowProbe> probe_of(Window& window) = 0;
  virtual void set_theme_of(Window& window, bool dark) = 0;

 private:
  WindowRegistry<Window>& windows_;
};

// The application handle over `backend`, for every backend.
AppPtr make_app_handle(std::shared_ptr<Backend> backend);

}  // namespace quenlor::shell
