/*
 * Finds windows by native handle or web view, and holds scripts back until a window's first
 * document has loaded.
 */
#include "shell/win32/shell_state.hpp"

#include "platform/win32/utf16.hpp"

namespace quenlor::shell::win32 {

ShellState& state() {
  static ShellState* shell = new ShellState();  // lives until the process ends
  return *shell;
}

Window* ShellState::find(HWND hwnd) {
  return windows.find_if([hwnd](const Window& window) { return window.hwnd == hwnd; });
}

Window* ShellState::find(ICoreWebView2* view) {
  return windows.find_if([view](const Window& window) { return window.view.get() == view; });
}

void ShellState::evaluate(Window& window, std::string script) {
  // The navigation handler sets `loaded` before it replays the queue through here; otherwise each
  // script would be queued again.
  if (!window.view || !window.loaded) {
    window.pending_scripts.push_back(std::move(script));
    return;
  }
  // The result, and a failure, are dropped: nobody waits for them.
  window.view->ExecuteScript(platform::win32::widen(script).c_str(), nullptr);
}

void ShellState::forget(HWND hwnd) {
  // Taken out of the registry before the controller closes, so a callback arriving meanwhile finds
  // no window.
  const auto window = windows.take_if([hwnd](const Window& open) { return open.hwnd == hwnd; });
  if (window && window->controller) window->controller->Close();
  if (windows.empty() && !ending) PostQuitMessage(0);
}

}  // namespace quenlor::shell::win32
