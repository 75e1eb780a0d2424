#include "shell/gtk/backend.hpp"

#include "shell/core/backend.hpp"
#include "shell/gtk/shell_state.hpp"

namespace quenlor::shell::gtk {

namespace {

gboolean run_task(gpointer data) {
  const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}

class GtkBackend final : public RegistryBackend<Window> {
 public:
  GtkBackend() : RegistryBackend(state().windows) {}

  bool on_main_thread() const override { return std::this_thread::get_id() == state().main_thread; }

  bool post(std::function<void()> task) override {
    if (state().loop_ended) return false;
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), nullptr);
    return true;
  }

  std::string engine_version() override {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
  }

  void create_window(const WindowOptions& options, std::function<void(Result<void>)> done) override {
    done(state().create_window(options));
  }

  void evaluate_in(Window& window, std::string script) override { state().evaluate(window, std::move(script)); }

  std::unique_ptr<WindowProbe> probe_of(Window& window) override { return probe_window(window); }

  void set_theme_of(Window&, bool dark) override {
    // GTK's dark preference is the application's: the frame and the web view's scroll bars of
    // every window follow it.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  }

  // Lets WebKit finish with the views, so that what the pages stored (local storage above all) is
  // handed to the web engine's storage before the end.
  void release_windows() override {
    auto& shell = state();
    shell.ending = true;
    for (Window* window : shell.windows.all())
      gtk_widget_destroy(window->toplevel);
    shell.web_engine.reset();
    // Bounded: the events that closing the views queued, for at most half a second.
    const gint64 until = g_get_monotonic_time() + 500 * 1000;
    while (g_get_monotonic_time() < until) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10 * 1000);
    }
  }
};

}  // namespace

AppPtr make_app_handle() { return shell::make_app_handle(std::make_shared<GtkBackend>()); }

}  // namespace quenlor::shell::gtk
