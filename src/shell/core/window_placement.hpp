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
  // The screen's scaling the frame was measured at, in dots per inch (96 = 100 %), where the
  // frame is in physical pixels (Windows); 0 where it is not known or the frame is in logical
  // pixels already (GTK).
  int dpi = 0;
};

// One line: "x y width height maximized", the fifth 0 or 1, then " dpi" when it is known.
std::string placement_text(const WindowPlacement& placement);

// The placement a text of placement_text() holds; none for anything else (a damaged or foreign
// file is a first start, not a failure). A line without the dpi (written before it was kept)
// reads with dpi 0.
std::optional<WindowPlacement> parse_placement(std::string_view text);

// `placement` for a screen at `dpi`: a frame measured at another scaling keeps its top-left
// corner and takes the same size in logical pixels, so that a window closed at 100 % does not
// reopen at two thirds of its size at 150 %. Unchanged when either scaling is not known.
WindowPlacement scale_placement(WindowPlacement placement, int dpi);

// `placement` moved and shrunk as little as needed to lie wholly inside `area` (the work area of
// the screen it was on): a screen that has become smaller or gone never hides the window.
WindowPlacement fit_placement(WindowPlacement placement, const ScreenRect& area);

}  // namespace quenlor::shell
