// The window and web-view state that pages may read (sizes, positions, state flags) and the
// maximise toggle, from the native window: the backend's part of the shell's window module.
// Sizes and positions are in physical pixels, as on the other backends.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

#include <functional>
#include <map>

namespace quenlor::shell::win32 {

namespace {

using Json = nlohmann::json;
using WindowRead = std::function<Json(Window&)>;

// Braced pairs that start with a string become a JSON object, not an array.
Json size_json(LONG width, LONG height) { return {{"width", width}, {"height", height}}; }
Json position_json(LONG x, LONG y) { return {{"x", x}, {"y", y}}; }

// Screen coordinates of the whole window, frame included; the rectangle stays all zero when the
// call fails.
RECT outer_rect(const Window& window) {
  RECT rect{};
  GetWindowRect(window.hwnd, &rect);
  return rect;
}

// A client rectangle starts at 0,0 by definition, so its right and bottom are already the width
// and height.
RECT client_rect(const Window& window) {
  RECT rect{};
  GetClientRect(window.hwnd, &rect);
  return rect;
}

// Bounds are relative to the window's client area, not to the screen. Until the controller exists,
// or when it can't answer, the whole client area stands in for them.
RECT web_view_bounds(const Window& window) {
  RECT bounds{};
  if (!window.controller || FAILED(window.controller->get_Bounds(&bounds))) bounds = client_rect(window);
  return bounds;
}

bool has_style(const Window& window, LONG_PTR style) {
  return (GetWindowLongPtrW(window.hwnd, GWL_STYLE) & style) != 0;
}

std::string title(const Window& window) {
  // One more than the reported length, since GetWindowTextW also writes a terminator: a title of 3
  // characters needs a buffer of 4.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window.hwnd)) + 1, L'\0');
  // The returned count leaves out the terminator and may be less than the length asked for, so the
  // text is cut to it; an empty title or a failed call gives 0 and an empty string.
  text.resize(static_cast<std::size_t>(GetWindowTextW(window.hwnd, text.data(), static_cast<int>(text.size()))));
  return platform::win32::narrow(text);
}

// Built once, on the first call, and shared by later ones. The transparent std::less<> lets find
// take a string_view without making a std::string. The reads ask the system afresh at each call,
// so nothing here goes stale; the scale factor is DPI over 96, so 144 gives 1.5.
const std::map<std::string, WindowRead, std::less<>>& window_reads() {
  static const std::map<std::string, WindowRead, std::less<>> reads = {
      {"window:title", [](Window& w) { return Json(title(w)); }},
      {"window:inner_size",
       [](Window& w) {
         const RECT rect = client_rect(w);
         return size_json(rect.right - rect.left, rect.bottom - rect.top);
       }},
      {"window:outer_size",
       [](Window& w) {
         const RECT rect = outer_rect(w);
         return size_json(rect.right - rect.left, rect.bottom - rect.top);
       }},
      {"window:inner_position",
       [](Window& w) {
         // The client area's own corner, 0,0, turned into screen coordinates: this is the position
         // inside the frame.
         POINT origin{0, 0};
         ClientToScreen(w.hwnd, &origin);
         return position_json(origin.x, origin.y);
       }},
      {"window:outer_position",
       [](Window& w) {
         const RECT rect = outer_rect(w);
         return position_json(rect.left, rect.top);
       }},
      {"window:scale_factor", [](Window& w) { return Json(GetDpiForWindow(w.hwnd) / 96.0); }},
      {"window:cursor_position",
       [](Window&) {
         // The cursor belongs to no window, so the argument is ignored; the position is in screen
         // coordinates.
         POINT cursor{0, 0};
         GetCursorPos(&cursor);
         return position_json(cursor.x, cursor.y);
       }},
      {"window:is_maximized", [](Window& w) { return Json(IsZoomed(w.hwnd) != FALSE); }},
      {"window:is_minimized", [](Window& w) { return Json(IsIconic(w.hwnd) != FALSE); }},
      {"window:is_focused", [](Window& w) { return Json(GetForegroundWindow() == w.hwnd); }},
      {"window:is_visible", [](Window& w) { return Json(IsWindowVisible(w.hwnd) != FALSE); }},
      {"window:is_enabled", [](Window& w) { return Json(IsWindowEnabled(w.hwnd) != FALSE); }},
      {"window:is_decorated", [](Window& w) { return Json(has_style(w, WS_CAPTION)); }},
      {"window:is_resizable", [](Window& w) { return Json(has_style(w, WS_THICKFRAME)); }},
      {"window:is_maximizable", [](Window& w) { return Json(has_style(w, WS_MAXIMIZEBOX)); }},
      {"window:is_minimizable", [](Window& w) { return Json(has_style(w, WS_MINIMIZEBOX)); }},
      {"window:is_always_on_top",
       [](Window& w) { return Json((GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0); }},
      {"webview:position",
       [](Window& w) {
         const RECT bounds = web_view_bounds(w);
         return position_json(bounds.left, bounds.top);
       }},
      {"webview:size",
       [](Window& w) {
         const RECT bounds = web_view_bounds(w);
         return size_json(bounds.right - bounds.left, bounds.bottom - bounds.top);
       }},
  };
  return reads;
}

}  // namespace

Result<nlohmann::ordered_json> window_operation(std::string_view operation, Window& window) {
  if (operation == "window:toggle_maximize") {
    // A minimised window doesn't count as zoomed, so the toggle maximises it. ShowWindow returns
    // the earlier visibility, not success, and is therefore not checked.
    ShowWindow(window.hwnd, IsZoomed(window.hwnd) ? SW_RESTORE : SW_MAXIMIZE);
    return nlohmann::ordered_json(nullptr);
  }
  const auto& reads = window_reads();
  const auto it = reads.find(operation);
  if (it == reads.end()) return Failure{std::string(operation) + " is not supported on this platform"};
  // The reads build plain json, whose keys are sorted, so a size arrives with height before width
  // even in the ordered type.
  return nlohmann::ordered_json(it->second(window));
}

}  // namespace quenlor::shell::win32
