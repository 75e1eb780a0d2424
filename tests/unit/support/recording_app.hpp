#pragma once
// An application handle without a display: windows are labels, evaluations and created windows
// are recorded, and exit throws so a test can see the status.

#include "shell/shell.hpp"

#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quenlor::test_support {

struct Exited : std::runtime_error {
  int status;
  explicit Exited(int s) : std::runtime_error("exit"), status(s) {}
};

class RecordingApp final : public shell::AppHandle {
 public:
  std::set<std::string, std::less<>> windows{"main"};
  std::vector<std::pair<std::string, std::string>> evaluated;
  std::vector<std::pair<std::string, bool>> themes;  // window:set_theme, dark or not
  std::vector<std::pair<std::string, std::string>> created;
  int clean_ups = 0;
  bool evaluations_fail = false;  // the web view refuses every evaluation request

  void post(std::function<void()> task) override { task(); }
  bool evaluate_script(std::string_view label, std::string script) override {
    if (!windows.count(label)) return false;
    evaluated.emplace_back(label, std::move(script));
    return !evaluations_fail;
  }
  Result<void> create_window(std::string label, std::string url) override {
    if (windows.count(label)) return Failure{"a window with the label `" + label + "` already exists"};
    windows.insert(label);
    created.emplace_back(std::move(label), std::move(url));
    return {};
  }
  bool has_window(std::string_view label) override { return windows.count(label) != 0; }
  std::vector<std::string> window_labels() override { return {windows.begin(), windows.end()}; }
  Result<nlohmann::ordered_json> window_operation(std::string_view operation, std::string_view label) override {
    return nlohmann::ordered_json{{"operation", operation}, {"label", label}};
  }
  Result<void> set_window_theme(std::string_view label, bool dark) override {
    themes.emplace_back(label, dark);
    return {};
  }
  std::string engine_version() override { return "2.50.0"; }
  void clean_up() override { ++clean_ups; }
  [[noreturn]] void exit(int status) override { throw Exited(status); }
};

}  // namespace quenlor::test_support
