#include "shell/win32/shell_state.hpp"

#include "platform/win32/utf16.hpp"
#include "site/resolver.hpp"

namespace quenlor::shell::win32 {

ShellState& state() {
  static ShellState* shell = new ShellState();  // lives until the process ends
  return *shell;
}

Window* ShellState::find(std::string_view label) {
  const auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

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
  if (!window.view) {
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
    windows.erase(it);
    break;
  }
  if (windows.empty()) PostQuitMessage(exit_status);
}

std::string origin_of(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return "null";
  const auto host_end = address.find_first_of("/?#", scheme_end + 3);
  return std::string(address.substr(0, host_end));
}

std::string bridge_origin(std::string_view address) { return origin_of(site::to_scheme_form(address)); }

}  // namespace quenlor::shell::win32
