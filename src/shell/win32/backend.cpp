// The WebView2 backend's hooks under the shared application handle: the UI thread's task window
// and the windows of the shell state.
#include "platform/win32/owned.hpp"
#include "platform/win32/utf16.hpp"
#include "shell/core/backend.hpp"
#include "shell/win32/shell_state.hpp"

namespace quenlor::shell::win32 {
namespace {

using platform::win32::co_task_text;

// "major.minor.patch" of the runtime's "major.minor.build.patch[ channel]".
std::string runtime_version() {
  const auto& read = state().loader.runtime_version;
  const auto text =
      read ? co_task_text([&read](wchar_t** out) { return read(nullptr, out); }) : platform::win32::CoTaskString();
  if (!text) return "0.0.0";
  const std::string full = platform::win32::narrow(text.get());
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

class WebView2Backend final : public RegistryBackend<Window> {
 public:
  WebView2Backend() : RegistryBackend(state().windows) {}

  bool on_main_thread() const override { return GetCurrentThreadId() == state().main_thread; }

  bool post(std::function<void()> task) override { return post_task(std::move(task)); }

  std::string engine_version() override { return runtime_version(); }

  void create_window(const WindowOptions& options, std::function<void(Result<void>)> done) override {
    state().create_window(options, std::move(done));
  }

  void evaluate_in(Window& window, std::string script) override { state().evaluate(window, std::move(script)); }

  std::unique_ptr<WindowProbe> probe_of(Window& window) override { return probe_window(window); }

  void set_theme_of(Window& window, bool dark) override { apply_window_theme(window, dark); }

  // Lets the browser process finish with the views, so that what the pages stored (local
  // storage above all) reaches the disk before the end.
  void release_windows() override {
    auto& shell = state();
    shell.ending = true;
    for (Window* window : shell.windows.all())
      DestroyWindow(window->hwnd);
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

AppPtr make_app_handle() { return shell::make_app_handle(std::make_shared<WebView2Backend>()); }

}  // namespace quenlor::shell::win32
