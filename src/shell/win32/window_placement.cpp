// Window placement kept between runs: a remembered window opens where it was closed, fitted to
// the work area of the monitor it was on, and its placement is written to the program's data
// folder when it closes.
#include "shell/core/window_placement.hpp"
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quenlor::shell::win32 {
namespace {

std::wstring placement_file(const Window& window) {
  return state().data_folder + L"\\window-" + platform::win32::widen(window.label);
}

ScreenRect work_area_near(const ScreenRect& frame) {
  const RECT rect{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
  // The monitor the window was mostly on, or the nearest one when that monitor is gone.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info)) return {};
  const RECT& work = info.rcWork;
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

}  // namespace

std::optional<WindowPlacement> saved_placement(const Window& window) {
  if (state().data_folder.empty()) return std::nullopt;
  std::ifstream file(std::filesystem::path(placement_file(window)), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  const auto saved = parse_placement(text.str());
  if (!saved) return std::nullopt;
  return fit_placement(*saved, work_area_near(saved->frame));
}

void follow_placement(Window& window, UINT message, WPARAM wparam) {
  if (!window.placement) return;
  if (message == WM_SIZE && (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED)) {
    window.placement->maximized = wparam == SIZE_MAXIMIZED;
  }
  // A maximised or minimised window keeps the frame it will return to.
  if (IsZoomed(window.hwnd) || IsIconic(window.hwnd)) return;
  RECT outer{};
  if (!GetWindowRect(window.hwnd, &outer)) return;
  window.placement->frame = {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top};
}

void save_placement(const Window& window) {
  if (!window.placement || window.placement->frame.width <= 0 || state().data_folder.empty()) return;
  CreateDirectoryW(state().data_folder.c_str(), nullptr);
  // A failed write costs only the next start its placement: nothing for the reader to act on.
  std::ofstream file(std::filesystem::path(placement_file(window)), std::ios::binary | std::ios::trunc);
  file << placement_text(*window.placement);
}

}  // namespace quenlor::shell::win32
