/*
 * Finds the first window with exactly this label; the pointer refers into the caller's Config.
 */
#include "config/config.hpp"

namespace quenlor::config {

const WindowConfig* find_window(const Config& config, std::string_view label) {
  for (const auto& window : config.windows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

}  // namespace quenlor::config
