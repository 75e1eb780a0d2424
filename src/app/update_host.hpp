#pragma once
// The update service's view of the running application, over the shell's handle.

#include "shell/shell.hpp"
#include "update/host.hpp"

#include <cstdlib>

namespace quenlor::app {

class ShellUpdateHost final : public update::UpdateHost {
 public:
  explicit ShellUpdateHost(shell::AppPtr app) : app_(std::move(app)) {}

  bool evaluate_in_window(std::string_view label, std::string script) override {
    return app_->evaluate_script(label, std::move(script));
  }
  void clean_up_before_exit() override { app_->clean_up(); }
  [[noreturn]] void exit_process(int status) override {
    app_->exit(status);
    std::abort();  // not reached: the shell ends the process
  }

 private:
  shell::AppPtr app_;
};

}  // namespace quenlor::app
