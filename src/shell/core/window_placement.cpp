/*
 * Writes a window placement as one line of text, reads it back strictly and adapts it to the
 * screen it reopens on. Scaling keeps the corner and may grow the frame past the screen's edge, so
 * fitting has to come after it.
 */
#include "shell/core/window_placement.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace quenlor::shell {

namespace {

// Far beyond any screen: a number past it is not a placement this program wrote.
constexpr int kMaxCoordinate = 1 << 20;
// The scalings a screen can have (96 is 100 %; Windows offers 100 % to 500 %), with room.
constexpr int kMinDpi = 48;
constexpr int kMaxDpi = 96 * 20;

}  // namespace

// A dpi of 0 is left out, since parse_placement() refuses a sixth number of 0.
std::string placement_text(const WindowPlacement& placement) {
  const auto& f = placement.frame;
  return std::to_string(f.x) + ' ' + std::to_string(f.y) + ' ' + std::to_string(f.width) + ' ' +
         std::to_string(f.height) + ' ' + (placement.maximized ? '1' : '0') +
         (placement.dpi > 0 ? ' ' + std::to_string(placement.dpi) : std::string()) + '\n';
}

std::optional<WindowPlacement> parse_placement(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Five numbers, or six with the dpi.
  std::array<int, 6> numbers{};
  std::size_t count = 0;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  // The line may end only after the fifth number: "10 20 800 600 1" stops with dpi 0, while "10 20
  // 800" enters a fourth round and fails for want of a space.
  for (; count < numbers.size() && (count < 5 || at != end); ++count) {
    if (count > 0) {
      if (at == end || *at != ' ') return std::nullopt;
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, numbers[count]);
    if (error != std::errc() || numbers[count] < -kMaxCoordinate || numbers[count] > kMaxCoordinate) {
      return std::nullopt;
    }
    at = next;
  }
  if (at != end) return std::nullopt;
  const auto [x, y, width, height, maximized, dpi] = numbers;
  if (width <= 0 || height <= 0 || (maximized != 0 && maximized != 1)) return std::nullopt;
  if (count == 6 && (dpi < kMinDpi || dpi > kMaxDpi)) return std::nullopt;
  return WindowPlacement{{x, y, width, height}, maximized == 1, dpi};
}

WindowPlacement scale_placement(WindowPlacement placement, int dpi) {
  if (placement.dpi <= 0 || dpi <= 0 || placement.dpi == dpi) return placement;
  const auto scaled = [&](int length) {
    // 800 at 96 dpi becomes 800 * 144 / 96 = 1200 at 144; a length that rounds to 0 is kept at 1.
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * dpi / placement.dpi)));
  };
  placement.frame.width = scaled(placement.frame.width);
  placement.frame.height = scaled(placement.frame.height);
  placement.dpi = dpi;
  return placement;
}

WindowPlacement fit_placement(WindowPlacement placement, const ScreenRect& area) {
  auto& f = placement.frame;
  if (area.width <= 0 || area.height <= 0) return placement;
  // The size shrinks first, because clamp() needs an upper bound not below the lower. In an area
  // 1920 wide from 0, a frame 800 wide at x 1500 moves to 1120.
  f.width = std::min(f.width, area.width);
  f.height = std::min(f.height, area.height);
  f.x = std::clamp(f.x, area.x, area.x + area.width - f.width);
  f.y = std::clamp(f.y, area.y, area.y + area.height - f.height);
  return placement;
}

}  // namespace quenlor::shell
