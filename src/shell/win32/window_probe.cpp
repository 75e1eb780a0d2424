// What the window state operations read of a native window and its web view. Windows counts in
// physical pixels already. It tells no theme, monitors, fullscreen or closable state of its own:
// those operations answer "not supported".
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

namespace quenlor::shell::win32 {

namespace {

// The right and bottom edges of a RECT lie just outside it, so the plain difference is the size:
// left 100 and right 900 give a width of 800.
PixelSize size_of(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

// Reads the window afresh on each call and caches nothing but the handle, which is copied at
// construction. The Window is held by reference, so it must outlive the probe.
class Win32WindowProbe final : public WindowProbe {
 public:
  explicit Win32WindowProbe(Window& window) : window_(window), hwnd_(window.hwnd) {}

  std::string title() override {
    // The reported length leaves out the terminating null, which GetWindowTextW also writes, hence
    // the extra character.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    // The return value counts the characters copied without the null, so resizing to it drops the
    // terminator and any excess in the length estimate.
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return platform::win32::narrow(text);
  }

  PixelSize inner_size() override { return size_of(client_rect()); }

  PixelSize outer_size() override { return size_of(outer_rect()); }

  PixelPoint inner_position() override {
    // The client area's own corner, mapped to the screen; on a framed window it lies inside the
    // outer position by the border and caption.
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    return {origin.x, origin.y};
  }

  PixelPoint outer_position() override {
    const RECT rect = outer_rect();
    return {rect.left, rect.top};
  }

  // 96 DPI is a scale of 1, so 144 gives 1.5; the floating-point divisor keeps the fraction.
  nlohmann::json scale_factor() override { return GetDpiForWindow(hwnd_) / 96.0; }

  PixelPoint cursor_position() override {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    return {cursor.x, cursor.y};
  }

  PixelPoint web_view_position() override {
    // These bounds are relative to the window's client area, not to the screen as the other
    // positions are.
    const RECT bounds = web_view_bounds();
    return {bounds.left, bounds.top};
  }

  PixelSize web_view_size() override { return size_of(web_view_bounds()); }

  WindowFlags flags() override {
    // The frame's abilities are its style bits; Windows keeps no fullscreen or closable state.
    const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    // The foreground window is a top-level one, so focused stays true while the keyboard focus is
    // in a child such as the web view.
    return {.maximized = IsZoomed(hwnd_) != FALSE,
            .minimized = IsIconic(hwnd_) != FALSE,
            .fullscreen = std::nullopt,
            .focused = GetForegroundWindow() == hwnd_,
            .visible = IsWindowVisible(hwnd_) != FALSE,
            .enabled = IsWindowEnabled(hwnd_) != FALSE,
            .decorated = (style & WS_CAPTION) != 0,
            .resizable = (style & WS_THICKFRAME) != 0,
            .closable = std::nullopt,
            .maximizable = (style & WS_MAXIMIZEBOX) != 0,
            .minimizable = (style & WS_MINIMIZEBOX) != 0,
            .always_on_top = (GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0};
  }

  std::optional<std::string> theme() override { return std::nullopt; }

  std::optional<std::vector<Monitor>> monitors(MonitorChoice) override { return std::nullopt; }

  // A minimized window is not zoomed, so it is maximized here rather than restored.
  void toggle_maximize() override { ShowWindow(hwnd_, IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE); }

 private:
  RECT outer_rect() const {
    RECT rect{};
    GetWindowRect(hwnd_, &rect);
    return rect;
  }

  RECT client_rect() const {
    RECT rect{};
    GetClientRect(hwnd_, &rect);
    return rect;
  }

  RECT web_view_bounds() const {
    RECT bounds{};
    // Without a controller, or when it fails to answer, the web view is taken to fill the client
    // area. The null test must come first, as the second operand calls through the controller.
    if (!window_.controller || FAILED(window_.controller->get_Bounds(&bounds))) bounds = client_rect();
    return bounds;
  }

  Window& window_;
  HWND hwnd_;
};

}  // namespace

std::unique_ptr<WindowProbe> probe_window(Window& window) { return std::make_unique<Win32WindowProbe>(window); }

}  // namespace quenlor::shell::win32
