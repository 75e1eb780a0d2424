/*
 * Finds windows by label, handle or web view for the event handlers, holds scripts back until a
 * window's first document has loaded, and ends the message loop when the last window is forgotten.
 */
#include "shell/win32/shell_state.hpp"

#include "platform/win32/utf16.hpp"

namespace quenlor::shell::win32 {

ShellState& state() {
  static ShellState* shell = new ShellState();  // lives until the process ends
  return *shell;
}

Window* ShellState::find(std::string_view label) {
  const auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

// Null for messages sent while create_window is still creating or showing the window: it joins the
// map only afterwards.
Window* ShellState::find(HWND hwnd) {
  for (auto& [label, window] : windows) {
    if (window->hwnd == hwnd) return window.get();
  }
  return nullptr;
}

Window* ShellState::find(ICoreWebView2* view) {
  for (auto& [label, window] : windows) {
    if (window->view.get() == view) return window.get();
  }
  return nullptr;
}

void ShellState::evaluate(Window& window, std::string script) {
  // NavigationCompleted sets `loaded` before replaying the queue, or each script would be queued
  // again here.
  if (!window.view || !window.loaded) {
    window.pending_scripts.push_back(std::move(script));
    return;
  }
  // The result, and a failure, are dropped: nobody waits for them.
  window.view->ExecuteScript(platform::win32::widen(script).c_str(), nullptr);
}

void ShellState::forget(HWND hwnd) {
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if (it->second->hwnd != hwnd) continue;
    if (it->second->controller) it->second->controller->Close();
    // Destroys the Window, so references to it end here.
    windows.erase(it);
    break;
  }
  if (windows.empty() && !ending) PostQuitMessage(0);
}

}  // namespace quenlor::shell::win32
