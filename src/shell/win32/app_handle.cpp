// The application handle: every call may come from any thread; window work is carried to the
// UI thread through the task window and, where the caller needs the answer, waited for there
// only when the caller is not the UI thread.
#include "shell/win32/shell_state.hpp"

#include "platform/win32/utf16.hpp"
#include "util/user_texts.hpp"

#include <cstdio>
#include <cstdlib>
#include <future>

namespace quenlor::shell::win32 {
namespace {

constexpr const char* kLoopGone = "the window shell has ended";

// "major.minor.patch" of the runtime's "major.minor.build.patch[ channel]".
std::string runtime_version() {
  CoTaskText text;
  if (!state().loader.runtime_version || FAILED(state().loader.runtime_version(nullptr, &text.text)) || !text.text) {
    return "0.0.0";
  }
  const std::string full = platform::win32::narrow(text.text);
  std::string version;
  int parts = 0;
  for (std::size_t i = 0; i < full.size() && parts < 3; ++parts) {
    const auto end = full.find_first_not_of("0123456789", i);
    const auto number = full.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (number.empty()) break;
    version += (parts ? "." : "") + number;
    if (end == std::string::npos || full[end] != '.') break;
    i = end + 1;
  }
  return version.empty() ? "0.0.0" : version;
}

class WebView2AppHandle final : public AppHandle {
 public:
  void post(std::function<void()> task) override { post_task(std::move(task)); }

  bool evaluate_script(std::string_view label, std::string script) override {
    return on_main<bool>(false, [label = std::string(label), script = std::move(script)]() mutable {
      Window* window = state().find(label);
      if (!window) return false;
      state().evaluate(*window, std::move(script));
      return true;
    });
  }

  Result<void> create_window(std::string label, std::string url) override {
    WindowOptions options;  // the shell's defaults for a window built in code
    options.label = std::move(label);
    options.url = std::move(url);
    if (GetCurrentThreadId() == state().main_thread) {
      // On the UI thread the web view cannot be waited for: the same loop makes it. What fails
      // at once is the answer; a web view that fails later is reported on standard error.
      struct Pending {
        bool returned = false;
        Result<void> outcome;
      };
      auto pending = std::make_shared<Pending>();
      state().create_window(options, [pending](Result<void> done) {
        if (!pending->returned)
          pending->outcome = std::move(done);
        else if (!done.ok())
          std::fprintf(stderr, "%s\n", done.error().message.c_str());
      });
      pending->returned = true;
      return std::move(pending->outcome);
    }
    auto promise = std::make_shared<std::promise<Result<void>>>();
    auto answer = promise->get_future();
    if (!post_task([promise, options = std::move(options)] {
          state().create_window(options, [promise](Result<void> done) { promise->set_value(std::move(done)); });
        })) {
      return Failure{kLoopGone};
    }
    return answer.get();
  }

  bool has_window(std::string_view label) override {
    return on_main<bool>(false, [label = std::string(label)] { return state().find(label) != nullptr; });
  }

  std::vector<std::string> window_labels() override {
    return on_main<std::vector<std::string>>({}, [] {
      std::vector<std::string> labels;
      for (const auto& [label, window] : state().windows)
        labels.push_back(label);
      return labels;
    });
  }

  Result<nlohmann::ordered_json> window_operation(std::string_view operation, std::string_view label) override {
    using Answer = Result<nlohmann::ordered_json>;
    return on_main<Answer>(Failure{kLoopGone},
                           [operation = std::string(operation), label = std::string(label)]() -> Answer {
                             Window* window = state().find(label);
                             if (!window) return Failure{std::string(texts::kNoSuchWindow)};
                             return win32::window_operation(operation, *window);
                           });
  }

  Result<void> set_window_theme(std::string_view label, bool dark) override {
    return on_main<Result<void>>(Failure{kLoopGone}, [label = std::string(label), dark]() -> Result<void> {
      Window* window = state().find(label);
      if (!window) return Failure{std::string(texts::kNoSuchWindow)};
      apply_window_theme(*window, dark);
      return {};
    });
  }

  std::string engine_version() override { return runtime_version(); }

  void clean_up() override {
    on_main<bool>(false, [] {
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
  R on_main(R gone, F work) {
    if (GetCurrentThreadId() == state().main_thread) return work();
    auto promise = std::make_shared<std::promise<R>>();
    auto answer = promise->get_future();
    if (!post_task([promise, work = std::move(work)]() mutable { promise->set_value(work()); })) return gone;
    return answer.get();
  }

  // Closes every window and its web view, and lets the browser process finish with them, so
  // that what the pages stored (local storage above all) reaches the disk before the end.
  static void release_windows() {
    auto& shell = state();
    shell.ending = true;
    std::vector<HWND> windows;
    for (const auto& [label, window] : shell.windows)
      windows.push_back(window->hwnd);
    for (HWND hwnd : windows)
      DestroyWindow(hwnd);
    shell.environment = {};
    // Bounded: the messages that closing the views brings, for at most half a second.
    const ULONGLONG until = GetTickCount64() + 500;
    while (GetTickCount64() < until) {
      MSG message;
      if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        Sleep(10);
        continue;
      }
      if (message.message == WM_QUIT) break;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
};

}  // namespace

AppPtr make_app_handle() { return std::make_shared<WebView2AppHandle>(); }

}  // namespace quenlor::shell::win32
