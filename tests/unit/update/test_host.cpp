/*
 * Records the service's requests under a mutex, since they come from its threads while the test
 * reads copies.
 */
#include "test_host.hpp"

namespace quenlor::test {

bool RecordingHost::evaluate_in_window(std::string_view label, std::string script) {
  std::lock_guard lock(mutex_);
  evaluations_.emplace_back(label, std::move(script));
  // The script is recorded above even when the answer is false.
  return has_main_window && label == "main";
}

void RecordingHost::clean_up_before_exit() {
  std::lock_guard lock(mutex_);
  ++clean_ups_;
}

void RecordingHost::exit_process(int status) {
  {
    std::lock_guard lock(mutex_);
    exit_status_ = status;
  }
  // The function is noreturn, so throwing is its only way back to the test.
  throw ExitCalled{status};
}

std::optional<int> RecordingHost::exit_status() const {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

std::vector<std::pair<std::string, std::string>> RecordingHost::evaluations() const {
  std::lock_guard lock(mutex_);
  return evaluations_;
}

int RecordingHost::clean_ups() const {
  std::lock_guard lock(mutex_);
  return clean_ups_;
}

}  // namespace quenlor::test
