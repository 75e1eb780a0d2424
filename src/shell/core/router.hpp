#pragma once
// Where an invocation goes, from tables built once at start: an operation of a module (granted by
// the grant table), one of the program's commands (for pages of the site in window "main"), or a
// rejection. The caller is the shell's view of it, never the page's words.

#include "bridge/grants.hpp"
#include "shell/shell.hpp"

namespace quenlor::shell {

class Router {
 public:
  // `commands`: by exact name. `modules`: by the module part of "<module>:<operation>".
  Router(bridge::GrantTable grants, HandlerTable commands, HandlerTable modules);

  // Hands the invocation to its handler with the running application's handle, or rejects it.
  void handle(bridge::Invocation invocation, const AppPtr& app) const;

 private:
  bridge::GrantTable grants_;
  HandlerTable commands_;
  HandlerTable modules_;
};

}  // namespace quenlor::shell
