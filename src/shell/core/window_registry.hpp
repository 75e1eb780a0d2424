#pragma once
// The open windows of a backend by label, owned by the main thread. `Window` is the backend's own
// record of a window; it has a `label`.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::shell {

template <typename Window>
class WindowRegistry {
 public:
  Window* find(std::string_view label) const {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // The window whose native parts `is_it` recognises (a view, a native handle …).
  template <typename Test>
  Window* find_if(Test is_it) const {
    const auto it =
        std::find_if(windows_.begin(), windows_.end(), [&](const auto& entry) { return is_it(*entry.second); });
    return it == windows_.end() ? nullptr : it->second.get();
  }

  // Keeps `window` under its label, which no open window may carry.
  Window& add(std::unique_ptr<Window> window) {
    auto& stored = windows_[window->label];
    stored = std::move(window);
    return *stored;
  }

  // Gives up the window `is_it` recognises, if one is open.
  template <typename Test>
  std::unique_ptr<Window> take_if(Test is_it) {
    const auto it =
        std::find_if(windows_.begin(), windows_.end(), [&](const auto& entry) { return is_it(*entry.second); });
    if (it == windows_.end()) return nullptr;
    auto window = std::move(it->second);
    windows_.erase(it);
    return window;
  }

  // In label order.
  std::vector<std::string> labels() const {
    std::vector<std::string> labels;
    for (const auto& entry : windows_)
      labels.push_back(entry.first);
    return labels;
  }

  std::vector<Window*> all() const {
    std::vector<Window*> windows;
    for (const auto& entry : windows_)
      windows.push_back(entry.second.get());
    return windows;
  }

  bool empty() const { return windows_.empty(); }

 private:
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
};

}  // namespace quenlor::shell
