/*
 * Writes a window's placement as one line of text, reads it back strictly, and fits a placement
 * onto a screen area. Reading yields either five numbers in range or nothing, so no half-read
 * placement reaches the fitting.
 */
#include "shell/core/window_placement.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace quenlor::shell {

namespace {

// Far beyond any screen: a number past it is not a placement this program wrote.
constexpr int kMaxCoordinate = 1 << 20;

}  // namespace

std::string placement_text(const WindowPlacement& placement) {
  const auto& f = placement.frame;
  return std::to_string(f.x) + ' ' + std::to_string(f.y) + ' ' + std::to_string(f.width) + ' ' +
         std::to_string(f.height) + ' ' + (placement.maximized ? '1' : '0') + '\n';
}

std::optional<WindowPlacement> parse_placement(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::array<int, 5> numbers{};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      // Exactly one space is allowed between numbers, since from_chars does not skip blanks
      // itself.
      if (at == end || *at != ' ') return std::nullopt;
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc() || numbers[i] < -kMaxCoordinate || numbers[i] > kMaxCoordinate) return std::nullopt;
    at = next;
  }
  // Leftover text, such as a sixth number, refuses the whole line.
  if (at != end) return std::nullopt;
  const auto [x, y, width, height, maximized] = numbers;
  if (width <= 0 || height <= 0 || (maximized != 0 && maximized != 1)) return std::nullopt;
  return WindowPlacement{{x, y, width, height}, maximized == 1};
}

WindowPlacement fit_placement(WindowPlacement placement, const ScreenRect& area) {
  auto& f = placement.frame;
  // An empty area would give std::clamp an upper bound below its lower one, which is undefined.
  if (area.width <= 0 || area.height <= 0) return placement;
  f.width = std::min(f.width, area.width);
  f.height = std::min(f.height, area.height);
  // The width was reduced first, so the upper bound is never below area.x. In an area from 0 to
  // 1280, a frame 800 wide at x 1000 moves to 480.
  f.x = std::clamp(f.x, area.x, area.x + area.width - f.width);
  f.y = std::clamp(f.y, area.y, area.y + area.height - f.height);
  return placement;
}

}  // namespace quenlor::shell
