#pragma once
// Where a window was when it closed, kept between runs so that it reopens there: the portable
// part (the stored text and the fitting onto a screen); each backend reads the screen and
// moves its own window.

#include <optional>
#include <string>
#include <string_view>

namespace quenlor::shell {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WindowPlacement {
  ScreenRect frame;  // the restored (not maximised) frame, in screen coordinates
  bool maximized = false;
};

// One line: "x y width height maximized", the last 0 or 1.
std::string placement_text(const WindowPlacement& placement);

// The placement a text of placement_text() holds; none for anything else (a damaged or foreign
// file is a first start, not a failure).
std::optional<WindowPlacement> parse_placement(std::string_view text);

// `placement` moved and shrunk as little as needed to lie wholly inside `area` (the work area of
// the screen it was on): a screen that has become smaller or gone never hides the window.
WindowPlacement fit_placement(WindowPlacement placement, const ScreenRect& area);

}  // namespace quenlor::shell
