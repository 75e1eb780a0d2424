// The window state operations over a window system's probe: what each operation answers, and
// "not supported" where the window system does not tell.
#include "shell/core/window_operations.hpp"

#include <gtest/gtest.h>

namespace quenlor::shell {
namespace {

// A window as a window system that tells everything (or, with `silent`, only what every one does).
class FixedProbe final : public WindowProbe {
 public:
  // Changes four answers: the scale factor becomes a fraction, and the fullscreen flag, the theme
  // and the monitors become unknown.
  bool silent = false;
  bool maximized = false;

  std::string title() override { return "阅读"; }
  PixelSize inner_size() override { return {1280, 720}; }
  // Differs from the inner size in both directions, so an operation that asked for the wrong one
  // would show.
  PixelSize outer_size() override { return {1290, 760}; }
  PixelPoint inner_position() override { return {5, 35}; }
  PixelPoint outer_position() override { return {0, 0}; }
  // JSON and not a plain number type, because the text differs: the integer 2 is written "2",
  // while a floating-point 2 would be written "2.0".
  nlohmann::json scale_factor() override { return silent ? nlohmann::json(1.5) : nlohmann::json(2); }
  // Negative on purpose, as a position left of or above the origin has to come through with its
  // sign.
  PixelPoint cursor_position() override { return {-3, 4}; }
  PixelPoint web_view_position() override { return {0, 0}; }
  PixelSize web_view_size() override { return {1280, 720}; }
  // A flag left unset means the window system does not tell, which is not the same as false.
  // `closable` is never set, so "window:is_closable" is rejected even when the probe is not
  // silent.
  WindowFlags flags() override {
    WindowFlags flags;
    flags.maximized = maximized;
    flags.minimizable = true;
    // Set to false and not left out: this row must answer "false", while the silent probe is
    // rejected.
    if (!silent) flags.fullscreen = false;
    return flags;
  }
  std::optional<std::string> theme() override { return silent ? std::nullopt : std::optional<std::string>("dark"); }
  // No list at all means the monitors cannot be told, and the operation is rejected. An empty list
  // is an answer: there is no primary monitor, so the page gets null.
  std::optional<std::vector<Monitor>> monitors(MonitorChoice choice) override {
    if (silent) return std::nullopt;
    if (choice == MonitorChoice::primary) return std::vector<Monitor>{};
    return std::vector<Monitor>{{"M", {0, 0}, {2560, 1440}, 2}};
  }
  // Really changes the state, so that "window:is_maximized" can read the result back.
  void toggle_maximize() override { maximized = !maximized; }
};

std::string answer(std::string_view operation, WindowProbe& probe) {
  const auto result = window_operation(operation, probe);
  return result.ok() ? result.value().dump() : "rejected: " + result.error().message;
}

// An operation the function does not handle, such as "window:set_title", gets the same "not
// supported" text as a fact the probe cannot tell, so a page has one refusal to deal with.
TEST(WindowOperations, AnswerFromTheProbeOrSayWhatIsNotSupported) {
  const struct {
    const char* operation;
    bool silent;
    const char* expected;
  } cases[] = {
      {"window:title", false, R"("阅读")"},
      {"window:inner_size", false, R"({"height":720,"width":1280})"},
      {"window:outer_position", false, R"({"x":0,"y":0})"},
      {"window:cursor_position", false, R"({"x":-3,"y":4})"},
      {"window:scale_factor", false, "2"},
      {"window:scale_factor", true, "1.5"},
      {"webview:size", false, R"({"height":720,"width":1280})"},
      {"window:is_minimizable", true, "true"},
      {"window:is_fullscreen", false, "false"},
      {"window:is_fullscreen", true, "rejected: window:is_fullscreen is not supported on this platform"},
      {"window:is_closable", false, "rejected: window:is_closable is not supported on this platform"},
      {"window:theme", false, R"("dark")"},
      {"window:theme", true, "rejected: window:theme is not supported on this platform"},
      {"window:current_monitor", false,
       R"({"name":"M","position":{"x":0,"y":0},"scaleFactor":2,"size":{"height":1440,"width":2560}})"},
      {"window:primary_monitor", false, "null"},
      {"window:available_monitors", false,
       R"([{"name":"M","position":{"x":0,"y":0},"scaleFactor":2,"size":{"height":1440,"width":2560}}])"},
      {"window:available_monitors", true, "rejected: window:available_monitors is not supported on this platform"},
      {"window:set_title", false, "rejected: window:set_title is not supported on this platform"},
  };
  for (const auto& c : cases) {
    // A new probe for each row, so no state carries over.
    FixedProbe probe;
    probe.silent = c.silent;
    EXPECT_EQ(answer(c.operation, probe), c.expected) << c.operation << (c.silent ? " (silent)" : "");
  }
}

// One probe serves all four calls. The toggle itself answers only null, so its effect is read back
// each time, and the second toggle shows that it also restores the window.
TEST(WindowOperations, ToggleMaximizeActsOnTheWindow) {
  FixedProbe probe;
  EXPECT_EQ(answer("window:toggle_maximize", probe), "null");
  EXPECT_EQ(answer("window:is_maximized", probe), "true");
  EXPECT_EQ(answer("window:toggle_maximize", probe), "null");
  EXPECT_EQ(answer("window:is_maximized", probe), "false");
}

}  // namespace
}  // namespace quenlor::shell
