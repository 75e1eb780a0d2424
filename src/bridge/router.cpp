#include "bridge/router.hpp"

namespace quenlor::bridge {

namespace {

constexpr std::string_view kCommandWindow = "main";

}  // namespace

Route route(std::string_view name, const Caller& caller, const GrantTable& grants) {
  if (is_module_operation(name)) return grants.allows(name, caller) ? Route::module_operation : Route::not_allowed;
  const bool site_main = caller.window_label == kCommandWindow && is_site_page(caller);
  if (!site_main) return Route::not_allowed;
  return CommandDispatcher::is_command(name) ? Route::command : Route::not_found;
}

Router::Router(GrantTable grants, CommandHandler commands, OperationHandler operations)
    : grants_(std::move(grants)), commands_(std::move(commands)), operations_(std::move(operations)) {}

void Router::handle(Invocation invocation) const {
  switch (route(invocation.command, invocation.caller, grants_)) {
    case Route::module_operation:
      operations_(std::move(invocation));
      return;
    case Route::command:
      if (commands_ && commands_(invocation)) return;
      [[fallthrough]];
    case Route::not_found:
      invocation.responder.reject(not_found_message(invocation.command));
      return;
    case Route::not_allowed:
      invocation.responder.reject(not_allowed_message(invocation.command));
      return;
  }
}

}  // namespace quenlor::bridge
