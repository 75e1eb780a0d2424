#pragma once
// The granted "window:*" and "webview:*" state operations, answered once for every backend from
// what a backend reads of one window (its probe). Sizes and positions are in physical pixels.

#include "util/result.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::shell {

struct PixelSize {
  long long width = 0;
  long long height = 0;
};

struct PixelPoint {
  long long x = 0;
  long long y = 0;
};

struct Monitor {
  std::string name;
  PixelPoint position;
  PixelSize size;
  int scale = 1;
};

// Empty where the window system does not tell.
struct WindowFlags {
  std::optional<bool> maximized;
  std::optional<bool> minimized;
  std::optional<bool> fullscreen;
  std::optional<bool> focused;
  std::optional<bool> visible;
  std::optional<bool> enabled;
  std::optional<bool> decorated;
  std::optional<bool> resizable;
  std::optional<bool> closable;
  std::optional<bool> maximizable;
  std::optional<bool> minimizable;
  std::optional<bool> always_on_top;
};

enum class MonitorChoice { current, primary, all };

// One window as its window system shows it, read on the main thread. What a window system does
// not tell is empty, and the operation that asks for it answers "not supported".
class WindowProbe {
 public:
  virtual ~WindowProbe() = default;

  virtual std::string title() = 0;
  virtual PixelSize inner_size() = 0;
  virtual PixelSize outer_size() = 0;
  virtual PixelPoint inner_position() = 0;
  virtual PixelPoint outer_position() = 0;
  // A whole number or a fraction, as the window system counts it.
  virtual nlohmann::json scale_factor() = 0;
  virtual PixelPoint cursor_position() = 0;
  virtual PixelPoint web_view_position() = 0;
  virtual PixelSize web_view_size() = 0;
  virtual WindowFlags flags() = 0;
  // "dark" or "light".
  virtual std::optional<std::string> theme() = 0;
  // The current or primary monitor is a list of one, or none when it is not known.
  virtual std::optional<std::vector<Monitor>> monitors(MonitorChoice choice) = 0;

  virtual void toggle_maximize() = 0;
};

Result<nlohmann::ordered_json> window_operation(std::string_view operation, WindowProbe& probe);

}  // namespace quenlor::shell
