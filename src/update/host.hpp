#pragma once
// What the update service needs from the running application. The desktop program implements
// it over the window shell; tests implement it with recorders.

#include <string>
#include <string_view>

namespace quenlor::update {

class UpdateHost {
 public:
  virtual ~UpdateHost() = default;

  // Asks the window labelled `label` to evaluate `script` (from any thread; carried to the
  // main thread). False when there is no such window. The script's result is dropped.
  virtual bool evaluate_in_window(std::string_view label, std::string script) = 0;

  // The shell's clean-up step before the program ends for an installer.
  virtual void clean_up_before_exit() = 0;

  // Ends the process with `status` (does not return).
  [[noreturn]] virtual void exit_process(int status) = 0;
};

}  // namespace quenlor::update
