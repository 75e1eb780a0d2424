#pragma once
// Where an invocation goes: a granted module operation, one of the program's commands, or a
// rejection. The caller is the shell's view of it, never the page's words.

#include "bridge/dispatcher.hpp"
#include "bridge/grants.hpp"

#include <functional>

namespace quenlor::bridge {

enum class Route {
  module_operation,  // granted: the shell or the update service answers it
  command,           // one of the four commands, from a site page in window "main"
  not_allowed,       // "Command X not allowed by ACL"
  not_found,         // "Command X not found"
};

// Commands (and names that are no operation at all) are answered only for pages of the site in
// window "main"; module operations only as the grant table allows.
Route route(std::string_view name, const Caller& caller, const GrantTable& grants);

class Router {
 public:
  using OperationHandler = std::function<void(Invocation)>;
  // The command dispatcher's entry: true when it took the invocation.
  using CommandHandler = std::function<bool(Invocation&)>;

  Router(GrantTable grants, CommandHandler commands, OperationHandler operations);

  // Called on the main thread for every invocation; never blocks.
  void handle(Invocation invocation) const;

 private:
  GrantTable grants_;
  CommandHandler commands_;
  OperationHandler operations_;
};

}  // namespace quenlor::bridge
