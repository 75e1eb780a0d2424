#include "shell/core/router.hpp"

namespace quenlor::shell {

namespace {

constexpr std::string_view kCommandWindow = "main";

// "<module>:<operation>" with a module of the table: a module operation, granted or not.
const Handler* module_handler(const HandlerTable& modules, std::string_view name) {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos || colon + 1 == name.size()) return nullptr;
  const auto it = modules.find(name.substr(0, colon));
  return it == modules.end() ? nullptr : &it->second;
}

}  // namespace

Router::Router(bridge::GrantTable grants, HandlerTable commands, HandlerTable modules)
    : grants_(std::move(grants)), commands_(std::move(commands)), modules_(std::move(modules)) {}

void Router::handle(bridge::Invocation invocation, const AppPtr& app) const {
  const auto& name = invocation.command;
  if (const Handler* module = module_handler(modules_, name)) {
    if (!grants_.allows(name, invocation.caller)) {
      return invocation.responder.reject(bridge::not_allowed_message(name));
    }
    return (*module)(std::move(invocation), app);
  }
  // The commands are answered under the grants' rule: pages of the site in window "main" only.
  if (invocation.caller.window_label != kCommandWindow || !bridge::is_site_page(invocation.caller)) {
    return invocation.responder.reject(bridge::not_allowed_message(name));
  }
  const auto command = commands_.find(name);  // exact, byte for byte
  if (command == commands_.end()) return invocation.responder.reject(bridge::not_found_message(name));
  command->second(std::move(invocation), app);
}

}  // namespace quenlor::shell
