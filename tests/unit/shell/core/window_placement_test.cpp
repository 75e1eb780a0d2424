#include "shell/core/window_placement.hpp"

#include <gtest/gtest.h>

namespace {

using quenlor::shell::fit_placement;
using quenlor::shell::parse_placement;
using quenlor::shell::placement_text;
using quenlor::shell::scale_placement;
using quenlor::shell::ScreenRect;
using quenlor::shell::WindowPlacement;

bool same(const WindowPlacement& a, const WindowPlacement& b) {
  return a.frame.x == b.frame.x && a.frame.y == b.frame.y && a.frame.width == b.frame.width &&
         a.frame.height == b.frame.height && a.maximized == b.maximized && a.dpi == b.dpi;
}

TEST(WindowPlacement, TextReadsBackAsWritten) {
  for (const WindowPlacement& placement :
       {WindowPlacement{{320, 180, 1280, 720}, false}, WindowPlacement{{-1920, -40, 800, 600}, true},
        WindowPlacement{{100, 60, 1500, 960}, false, 144}}) {
    const auto read = parse_placement(placement_text(placement));
    ASSERT_TRUE(read) << placement_text(placement);
    EXPECT_TRUE(same(*read, placement)) << placement_text(placement);
  }
  EXPECT_EQ(placement_text({{10, 20, 300, 400}, true}), "10 20 300 400 1\n");
  EXPECT_EQ(placement_text({{10, 20, 300, 400}, true, 120}), "10 20 300 400 1 120\n");
  // A line written before the scaling was kept still reads, with the scaling not known.
  EXPECT_TRUE(same(*parse_placement("10 20 300 400 0\n"), WindowPlacement{{10, 20, 300, 400}, false, 0}));
}

TEST(WindowPlacement, AnythingElseIsNoPlacement) {
  for (const char* text : {"",
                           "\n",
                           "10 20 300 400",
                           "10 20 300 400 1 5",
                           "10 20 0 400 0",
                           "10 20 300 -4 0",
                           "10 20 300 400 2",
                           "10  20 300 400 0",
                           " 10 20 300 400 0",
                           "10 20 300 400 0\n\n",
                           "a b c d e",
                           "10 20 300 400 0x",
                           "99999999999 0 300 400 0",
                           "10 20 300 4000000 0",
                           "1.5 20 300 400 0",
                           "10 20 300 400 0 0",
                           "10 20 300 400 0 -96",
                           "10 20 300 400 0 96000",
                           "10 20 300 400 0 96 1",
                           "10 20 300 400 0 ",
                           "10 20 300 400 0 9x"}) {
    EXPECT_FALSE(parse_placement(text)) << '"' << text << '"';
  }
}

TEST(WindowPlacement, FitsIntoTheScreenItWasOn) {
  const ScreenRect screen{0, 0, 1920, 1080};
  struct Case {
    WindowPlacement saved;
    WindowPlacement expected;
  };
  const Case cases[] = {
      {{{100, 50, 1000, 600}, false}, {{100, 50, 1000, 600}, false}},     // inside: unchanged
      {{{1500, 900, 1000, 600}, false}, {{920, 480, 1000, 600}, false}},  // over the right and bottom edges
      {{{-300, -20, 800, 600}, true}, {{0, 0, 800, 600}, true}},          // over the left and top edges
      {{{5000, 4000, 3000, 2000}, false}, {{0, 0, 1920, 1080}, false}},   // larger than the screen
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same(fit_placement(c.saved, screen), c.expected)) << placement_text(c.saved);
  }
  // A second screen to the left of the first, with a panel at its top.
  EXPECT_TRUE(same(fit_placement({{-1000, 0, 800, 600}, false}, {-1280, 32, 1280, 992}),
                   WindowPlacement{{-1000, 32, 800, 600}, false}));
}

TEST(WindowPlacement, KeepsItsLogicalSizeAcrossScalings) {
  struct Case {
    WindowPlacement saved;
    int dpi;
    WindowPlacement expected;
  };
  const Case cases[] = {
      // Closed at 100 %, opened at 150 %: one and a half times the pixels, the corner kept.
      {{{100, 60, 1000, 640}, false, 96}, 144, {{100, 60, 1500, 960}, false, 144}},
      // And back: what was written at 150 % opens at 100 % at the size it had there.
      {{{100, 60, 1500, 960}, true, 144}, 96, {{100, 60, 1000, 640}, true, 96}},
      {{{0, 0, 1001, 641}, false, 96}, 120, {{0, 0, 1251, 801}, false, 120}},   // rounded to the nearest pixel
      {{{5, 5, 1000, 640}, false, 120}, 120, {{5, 5, 1000, 640}, false, 120}},  // the same scaling: unchanged
      // Written before the scaling was kept: as it was, since its scaling is not known.
      {{{100, 60, 1000, 640}, false, 0}, 144, {{100, 60, 1000, 640}, false, 0}},
      {{{100, 60, 1000, 640}, false, 96}, 0, {{100, 60, 1000, 640}, false, 96}},  // the screen's not known
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same(scale_placement(c.saved, c.dpi), c.expected)) << placement_text(c.saved) << " at " << c.dpi;
  }
  // Scaled first, then fitted: a window that grows past the screen still fits on it.
  EXPECT_TRUE(same(fit_placement(scale_placement({{600, 300, 1200, 700}, false, 96}, 192), {0, 0, 1920, 1040}),
                   WindowPlacement{{0, 0, 1920, 1040}, false, 192}));
}

}  // namespace
