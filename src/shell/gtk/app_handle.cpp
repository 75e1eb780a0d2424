#include "shell/gtk/app_handle.hpp"

#include "shell/gtk/shell_state.hpp"
#include "util/user_texts.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace quenlor::shell::gtk {

namespace {

gboolean run_task(gpointer data) {
  const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}

class GtkAppHandle final : public AppHandle {
 public:
  void post(std::function<void()> task) override {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), nullptr);
  }

  bool evaluate_script(std::string_view label, std::string script) override {
    return on_main<bool>([label = std::string(label), script = std::move(script)]() mutable {
      auto* window = state().find(label);
      if (!window) return false;
      state().evaluate(*window, std::move(script));
      return true;
    });
  }

  Result<void> create_window(std::string label, std::string url) override {
    return on_main<Result<void>>([label = std::move(label), url = std::move(url)] {
      WindowOptions options;  // the shell's defaults for a window built in code
      options.label = label;
      options.url = url;
      return state().create_window(options);
    });
  }

  bool has_window(std::string_view label) override {
    return on_main<bool>([label = std::string(label)] { return state().find(label) != nullptr; });
  }

  std::vector<std::string> window_labels() override {
    return on_main<std::vector<std::string>>([] {
      std::vector<std::string> labels;
      for (const auto& [label, window] : state().windows)
        labels.push_back(label);
      return labels;
    });
  }

  Result<nlohmann::ordered_json> window_operation(std::string_view operation, std::string_view label) override {
    return on_main<Result<nlohmann::ordered_json>>(
        [operation = std::string(operation), label = std::string(label)]() -> Result<nlohmann::ordered_json> {
          auto* window = state().find(label);
          if (!window) return Failure{std::string(texts::kNoSuchWindow)};
          return gtk::window_operation(operation, *window);
        });
  }

  Result<void> set_window_theme(std::string_view label, bool dark) override {
    return on_main<Result<void>>([label = std::string(label), dark]() -> Result<void> {
      if (!state().find(label)) return Failure{std::string(texts::kNoSuchWindow)};
      // GTK's dark preference is the application's: the frame and the web view's scroll bars
      // of every window follow it.
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
      return {};
    });
  }

  std::string engine_version() override {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
  }

  void clean_up() override {
    on_main<bool>([] {
      release_windows();
      return true;
    });
    std::fflush(nullptr);
  }

  [[noreturn]] void exit(int status) override {
    std::fflush(nullptr);
    // At once: detached workers may be blocked on the network and nothing waits for them.
    std::_Exit(status);
  }

 private:
  template <typename R, typename F>
  R on_main(F work) {
    if (std::this_thread::get_id() == state().main_thread) return work();
    auto promise = std::make_shared<std::promise<R>>();
    auto answer = promise->get_future();
    post([promise, work = std::move(work)]() mutable { promise->set_value(work()); });
    return answer.get();
  }

  // Destroys every window and web view and lets WebKit finish with them, so that what the pages
  // stored (local storage above all) is handed to the web engine's storage before the end.
  static void release_windows() {
    auto& shell = state();
    shell.ending = true;
    std::vector<GtkWidget*> toplevels;
    for (const auto& [label, window] : shell.windows)
      toplevels.push_back(window->toplevel);
    for (GtkWidget* toplevel : toplevels)
      gtk_widget_destroy(toplevel);
    shell.web_engine.reset();
    // Bounded: the events that closing the views queued, for at most half a second.
    const gint64 until = g_get_monotonic_time() + 500 * 1000;
    while (g_get_monotonic_time() < until) {
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10 * 1000);
    }
  }
};

}  // namespace

AppPtr make_app_handle() { return std::make_shared<GtkAppHandle>(); }

}  // namespace quenlor::shell::gtk
