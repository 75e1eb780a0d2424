// The application handle: every call may come from any thread; window work is carried to the
// UI thread through the task window and, where the caller needs the answer, waited for.
#include "shell/win32/shell_state.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace quenlor::shell::win32 {
namespace {

class WebView2AppHandle final : public AppHandle {
 public:
  void post(std::function<void()> task) override { post_task(std::move(task)); }

  bool evaluate_script(std::string_view label, std::string script) override {
    return on_main<bool>([label = std::string(label), script = std::move(script)]() mutable {
      Window* window = state().find(label);
      if (!window) return false;
      state().evaluate(*window, std::move(script));
      return true;
    });
  }

  Done create_window(std::string label, std::string url) override {
    if (GetCurrentThreadId() == state().main_thread) {
      // On the UI thread the web view cannot be waited for: it is made by the same loop.
      WindowOptions options;
      options.label = std::move(label);
      options.url = std::move(url);
      Done outcome = std::monostate{};
      state().create_window(options, [&outcome](Done done) {
        if (!succeeded(done)) outcome = std::move(done);
      });
      return outcome;
    }
    auto promise = std::make_shared<std::promise<Done>>();
    auto answer = promise->get_future();
    post([promise, label = std::move(label), url = std::move(url)] {
      WindowOptions options;  // the shell's defaults for a window built in code
      options.label = label;
      options.url = url;
      state().create_window(options, [promise](Done done) { promise->set_value(std::move(done)); });
    });
    return answer.get();
  }

  bool has_window(std::string_view label) override {
    return on_main<bool>([label = std::string(label)] { return state().find(label) != nullptr; });
  }

  void clean_up() override {
    std::fflush(nullptr);
    // The web views' browser processes end with their controllers.
    post([] {
      for (auto& [label, window] : state().windows) {
        if (window->controller) window->controller->Close();
      }
    });
  }

  [[noreturn]] void exit(int status) override {
    std::fflush(nullptr);
    // At once: detached workers may be blocked on the network and nothing waits for them.
    std::_Exit(status);
  }

 private:
  template <typename R, typename F>
  R on_main(F work) {
    if (GetCurrentThreadId() == state().main_thread) return work();
    auto promise = std::make_shared<std::promise<R>>();
    auto answer = promise->get_future();
    if (!post_task([promise, work = std::move(work)]() mutable { promise->set_value(work()); })) return R{};
    return answer.get();
  }
};

}  // namespace

AppPtr make_app_handle() { return std::make_shared<WebView2AppHandle>(); }

// The update service's operations go to it; the shell's own window and path operations are
// answered by the portable shell core, which this backend does not have yet.
void answer_operation(bridge::Invocation invocation) {
  auto& shell = state();
  const std::string module = invocation.command.substr(0, invocation.command.find(':'));
  for (const auto& extension : shell.builder.extensions) {
    if (extension.name == module) {
      extension.handle(std::move(invocation), shell.app);
      return;
    }
  }
  if (invocation.command == "event:listen" || invocation.command == "event:unlisten") {
    invocation.responder.settle(nlohmann::ordered_json(nullptr));
    return;
  }
  invocation.responder.settle(Failure{"the operation " + invocation.command + " is not supported on Windows yet"});
}

}  // namespace quenlor::shell::win32
