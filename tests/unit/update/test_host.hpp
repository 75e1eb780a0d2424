#pragma once
// An UpdateHost that records what the update service asks of the application.

#include "update/host.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenlor::test {

// Thrown by exit_process (after recording the status) so the program goes on in a test.
struct ExitCalled {
  int status;
};

class RecordingHost : public update::UpdateHost {
 public:
  bool evaluate_in_window(std::string_view label, std::string script) override;
  void clean_up_before_exit() override;
  [[noreturn]] void exit_process(int status) override;

  std::vector<std::pair<std::string, std::string>> evaluations() const;
  int clean_ups() const;
  // The status the program was asked to end with, once it was.
  std::optional<int> exit_status() const;
  bool has_main_window = true;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> evaluations_;
  int clean_ups_ = 0;
  std::optional<int> exit_status_;
};

}  // namespace quenlor::test
