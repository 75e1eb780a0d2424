#pragma once
// Where an invocation goes, from tables built once at start: an operation of a module (granted by
// the grant table), one of the program's commands (for pages of the site in window "main"), or a
// rejection. The caller is the shell's view of it, never the page's words.

#include "bridge/grants.hpp"
#include "bridge/invocation.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quenlor::bridge {

// Takes the invocation and answers it through its responder, now or later. Called on the main
// thread; never blocks.
using Handler = std::function<void(Invocation)>;
using HandlerTable = std::map<std::string, Handler, std::less<>>;

class Router {
 public:
  // `commands`: by exact name. `modules`: by the module part of "<module>:<operation>".
  Router(GrantTable grants, HandlerTable commands, HandlerTable modules);

  void handle(Invocation invocation) const;

 private:
  GrantTable grants_;
  HandlerTable commands_;
  HandlerTable modules_;
};

// The argument `key` of `command` as a string; the shell's argument error otherwise.
Result<std::string> string_argument(const nlohmann::json& args, std::string_view key, std::string_view command);

}  // namespace quenlor::bridge
