// Window placement kept between runs: a remembered window opens where it was closed, at the
// size it had in logical pixels (the frame is kept in physical pixels with the scaling it was
// measured at), fitted to the work area of the monitor it was on, and its placement is written
// to the program's data folder when it closes.
#include "shell/core/window_placement.hpp"
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

#include <shellscalingapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quenlor::shell::win32 {
namespace {

std::wstring placement_file(const Window& window) {
  return state().data_folder + L"\\window-" + platform::win32::widen(window.label);
}

// The monitor the window was mostly on, or the nearest one when that monitor is gone.
HMONITOR monitor_near(const ScreenRect& frame) {
  const RECT rect{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
  return MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST);
}

ScreenRect work_area_of(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return {};
  const RECT& work = info.rcWork;
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

// The monitor's scaling now (0 when the system does not tell).
int dpi_of(HMONITOR monitor) {
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) return 0;
  return static_cast<int>(dpi_x);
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
  HMONITOR monitor = monitor_near(saved->frame);
  return fit_placement(scale_placement(*saved, dpi_of(monitor)), work_area_of(monitor));
}

void save_placement(const Window& window) {
  if (!window.remember_placement || state().data_folder.empty()) return;
  WINDOWPLACEMENT kept{};
  kept.length = sizeof kept;
  if (!GetWindowPlacement(window.hwnd, &kept)) return;
  // The restored frame is in work-area coordinates: screen coordinates less the taskbar's place
  // on the window's monitor.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromWindow(window.hwnd, MONITOR_DEFAULTTONEAREST), &info)) return;
  const RECT& frame = kept.rcNormalPosition;
  const int dx = info.rcWork.left - info.rcMonitor.left;
  const int dy = info.rcWork.top - info.rcMonitor.top;
  const bool maximized =
      kept.showCmd == SW_SHOWMAXIMIZED || (kept.showCmd == SW_SHOWMINIMIZED && (kept.flags & WPF_RESTORETOMAXIMIZED));
  // The frame is in the physical pixels of the window's scaling.
  const UINT dpi = window.dpi ? window.dpi : GetDpiForWindow(window.hwnd);
  const WindowPlacement placement{{frame.left + dx, frame.top + dy, frame.right - frame.left, frame.bottom - frame.top},
                                  maximized,
                                  static_cast<int>(dpi)};
  if (placement.frame.width <= 0) return;
  CreateDirectoryW(state().data_folder.c_str(), nullptr);
  // A failed write costs only the next start its placement: nothing for the reader to act on.
  std::ofstream file(std::filesystem::path(placement_file(window)), std::ios::binary | std::ios::trunc);
  file << placement_text(placement);
}

}  // namespace quenlor::shell::win32
