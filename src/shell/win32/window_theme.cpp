// The window's frame and the web view's own parts (scroll bars, form controls) follow the site's
// night theme: the immersive dark mode attribute of the frame, and the web view's preferred
// colour scheme.
#include "shell/win32/shell_state.hpp"

#include <dwmapi.h>

namespace quenlor::shell::win32 {
namespace {

// The attribute's number since Windows 10 20H1; builds before it knew it as 19.
constexpr DWORD kImmersiveDarkMode = 20;
constexpr DWORD kImmersiveDarkModeBefore20H1 = 19;

void set_frame_theme(HWND hwnd, bool dark) {
  const BOOL value = dark ? TRUE : FALSE;
  // A system that knows neither attribute keeps its light frame: nothing for the reader to do.
  if (FAILED(DwmSetWindowAttribute(hwnd, kImmersiveDarkMode, &value, sizeof value))) {
    DwmSetWindowAttribute(hwnd, kImmersiveDarkModeBefore20H1, &value, sizeof value);
  }
  // The frame is redrawn with the new colours at once, not at the next activation.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void set_web_view_theme(const Window& window, bool dark) {
  auto view13 = window.view.query<ICoreWebView2_13>(IID_ICoreWebView2_13);
  if (!view13) return;  // an older runtime: the scroll bars stay as they are
  ComPtr<ICoreWebView2Profile> profile;
  if (FAILED(view13->get_Profile(profile.put())) || !profile) return;
  profile->put_PreferredColorScheme(dark ? COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK
                                         : COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT);
}

}  // namespace

void apply_window_theme(Window& window, bool dark) {
  set_frame_theme(window.hwnd, dark);
  set_web_view_theme(window, dark);
}

}  // namespace quenlor::shell::win32
