// Native windows: one top-level window per label, the web view's controller filling its client
// area, and a message-only window that runs tasks posted from other threads.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

#include <shellscalingapi.h>

#include <algorithm>
#include <cmath>

namespace quenlor::shell::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"QuenlorWindow";
constexpr wchar_t kTaskClass[] = L"QuenlorTasks";
constexpr UINT kRunTask = WM_APP + 1;

void fit_web_view(Window& window) {
  if (!window.controller) return;
  RECT bounds{};
  GetClientRect(window.hwnd, &bounds);
  window.controller->put_Bounds(bounds);
}

// A minimised window's web view is hidden, so that the page stops drawing and its timers slow
// down as in a hidden browser tab; it is shown again with the window.
void follow_size(Window& window, WPARAM kind) {
  if (!window.controller) return;
  const bool minimised = kind == SIZE_MINIMIZED;
  if (minimised != window.hidden) {
    window.hidden = minimised;
    window.controller->put_IsVisible(minimised ? FALSE : TRUE);
  }
  if (!minimised) fit_web_view(window);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto& shell = state();
  switch (message) {
    case WM_SIZE:
      if (Window* window = shell.find(hwnd)) follow_size(*window, wparam);
      return 0;
    case WM_ACTIVATE: {
      // Keys go to the page at once after Alt+Tab, not only after a click into it. The default
      // handling focuses the window itself first, so the web view is given the focus after it.
      const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
      if (Window* window = shell.find(hwnd); window && LOWORD(wparam) != WA_INACTIVE) give_focus_to_web_view(*window);
      return result;
    }
    case WM_SETFOCUS:
      if (Window* window = shell.find(hwnd)) give_focus_to_web_view(*window);
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      // The web view places its pop-ups (the input method's candidate list above all) from this.
      if (Window* window = shell.find(hwnd); window && window->controller) {
        window->controller->NotifyParentWindowPositionChanged();
      }
      return DefWindowProcW(hwnd, message, wparam, lparam);
    case WM_DPICHANGED: {
      // Per-monitor awareness: take the size the system suggests for the new monitor, and keep
      // the scaling the frame is now measured at with its placement.
      if (Window* window = shell.find(hwnd)) window->dpi = LOWORD(wparam);
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      if (const Window* window = shell.find(hwnd)) save_placement(*window);
      shell.forget(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

LRESULT CALLBACK task_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    const std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    (*task)();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

Result<void> register_window_classes() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));  // the application icon resource
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  WNDCLASSEXW task_class{};
  task_class.cbSize = sizeof task_class;
  task_class.lpfnWndProc = task_procedure;
  task_class.hInstance = instance;
  task_class.lpszClassName = kTaskClass;
  if (!RegisterClassExW(&window_class) || !RegisterClassExW(&task_class)) {
    return Failure{"cannot register the window class: " + platform::win32::error_text(GetLastError())};
  }
  state().message_window = CreateWindowExW(0, kTaskClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (!state().message_window) {
    return Failure{"cannot create the task window: " + platform::win32::error_text(GetLastError())};
  }
  return {};
}

bool post_task(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  if (PostMessageW(state().message_window, kRunTask, 0, reinterpret_cast<LPARAM>(owned))) return true;
  delete owned;  // the loop is gone: the process is ending
  return false;
}

struct OuterRect {
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  int width = 0;
  int height = 0;
};

// The window style for the options: a frame and caption unless undecorated, sizing borders and
// the maximise box when resizable.
DWORD window_style(const WindowOptions& options) {
  DWORD style = options.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (!options.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style;
}

// Where a new window goes and how large it is, frame included. The configured size is in
// logical pixels: it is scaled by the DPI of the monitor the window opens on (the primary one,
// where the system puts a new window), and the whole window, caption and frame, is kept inside
// that monitor's work area, made smaller where the scaled size does not fit (1280 x 720 at
// 150 % on a 1920 x 1080 screen is taller than the screen).
OuterRect outer_rect_for(const WindowOptions& options) {
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UINT dpi_x = 96;
  UINT dpi_y = 96;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) dpi_x = GetDpiForSystem();
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT work{};
  if (GetMonitorInfoW(monitor, &info)) {
    work = info.rcWork;
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  }
  const int width = static_cast<int>(std::lround(options.width * dpi_x / 96.0));
  const int height = static_cast<int>(std::lround(options.height * dpi_x / 96.0));
  RECT frame{0, 0, width, height};
  AdjustWindowRectExForDpi(&frame, window_style(options), FALSE, 0, dpi_x);
  const int work_width = static_cast<int>(work.right - work.left);
  const int work_height = static_cast<int>(work.bottom - work.top);
  OuterRect outer;
  outer.width = std::min(static_cast<int>(frame.right - frame.left), work_width);
  outer.height = std::min(static_cast<int>(frame.bottom - frame.top), work_height);
  if (options.center) {
    outer.x = work.left + (work_width - outer.width) / 2;
    outer.y = work.top + (work_height - outer.height) / 2;
  } else if (!options.decorations) {
    outer.x = work.left;  // CW_USEDEFAULT is for overlapped windows only
    outer.y = work.top;
  }
  return outer;
}

void ShellState::create_window(const WindowOptions& options, std::function<void(Result<void>)> done) {
  if (options.label.empty()) return done(Failure{"a window needs a label"});
  if (windows.find(options.label))
    return done(Failure{"a window with the label `" + options.label + "` already exists"});
  auto window = std::make_unique<Window>();
  window->label = options.label;
  window->url = options.url;

  // A remembered window reopens where it was closed; its first start is placed as configured.
  const auto saved = options.remember_placement ? saved_placement(*window) : std::nullopt;
  OuterRect outer = outer_rect_for(options);
  if (saved) outer = {saved->frame.x, saved->frame.y, saved->frame.width, saved->frame.height};
  const bool maximized = saved ? saved->maximized : options.maximized;
  const std::string& title = options.title.empty() ? core->context().package.name : options.title;
  window->hwnd =
      CreateWindowExW(0, kWindowClass, platform::win32::widen(title).c_str(), window_style(options), outer.x, outer.y,
                      outer.width, outer.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window->hwnd) return done(Failure{"cannot create the window: " + platform::win32::error_text(GetLastError())});
  window->remember_placement = options.remember_placement;
  window->dpi = GetDpiForWindow(window->hwnd);
  if (options.visible) ShowWindow(window->hwnd, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  Window& stored = windows.add(std::move(window));
  attach_web_view(stored, std::move(done));
}

}  // namespace quenlor::shell::win32
