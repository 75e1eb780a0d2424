#include "shell/gtk/app_handle.hpp"

#include "shell/gtk/shell_state.hpp"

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

  Done create_window(std::string label, std::string url) override {
    return on_main<Done>([label = std::move(label), url = std::move(url)] {
      WindowOptions options;  // the shell's defaults for a window built in code
      options.label = label;
      options.url = url;
      return state().create_window(options);
    });
  }

  bool has_window(std::string_view label) override {
    return on_main<bool>([label = std::string(label)] { return state().find(label) != nullptr; });
  }

  void clean_up() override { std::fflush(nullptr); }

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
};

}  // namespace

AppPtr make_app_handle() { return std::make_shared<GtkAppHandle>(); }

}  // namespace quenlor::shell::gtk
