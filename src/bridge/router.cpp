/*
 * Sends each invocation to one handler or rejects it. Names whose module part is in the module
 * table go through the grant table; all others must come from a site page in window "main" before
 * the command table is searched. Handlers take the invocation by move, and with it the duty to
 * answer.
 */
#include "bridge/router.hpp"

namespace quenlor::bridge {

namespace {

constexpr std::string_view kCommandWindow = "main";

// "<module>:<operation>" with a module of the table: a module operation, granted or not.
const Handler* module_handler(const HandlerTable& modules, std::string_view name) {
  const auto colon = name.find(':');
  // "fs:" has no operation and "fs" no colon, so both are treated as command names. Only the first
  // colon splits: "a:b:c" looks up module "a".
  if (colon == std::string_view::npos || colon + 1 == name.size()) return nullptr;
  const auto it = modules.find(name.substr(0, colon));
  return it == modules.end() ? nullptr : &it->second;
}

}  // namespace

Router::Router(GrantTable grants, HandlerTable commands, HandlerTable modules)
    : grants_(std::move(grants)), commands_(std::move(commands)), modules_(std::move(modules)) {}

void Router::handle(Invocation invocation) const {
  const auto& name = invocation.command;
  // A known module settles the route here, so an ungranted operation is rejected and never tried
  // as a command.
  if (const Handler* module = module_handler(modules_, name)) {
    if (!grants_.allows(name, invocation.caller)) return invocation.responder.reject(not_allowed_message(name));
    return (*module)(std::move(invocation));
  }
  // The commands are answered under the grants' rule: pages of the site in window "main" only.
  if (invocation.caller.window_label != kCommandWindow || !is_site_page(invocation.caller)) {
    return invocation.responder.reject(not_allowed_message(name));
  }
  // The lookup follows the caller check, so other pages get "not allowed" whether or not the
  // command exists.
  const auto command = commands_.find(name);  // exact, byte for byte
  if (command == commands_.end()) return invocation.responder.reject(not_found_message(name));
  command->second(std::move(invocation));
}

Result<std::string> string_argument(const nlohmann::json& args, std::string_view key, std::string_view command) {
  const std::string name(key);
  // Arguments that are not an object are reported as a missing key. A present value of the wrong
  // type, such as 5, gives "invalid type: number, expected a string".
  const auto value = args.is_object() ? args.find(name) : args.end();
  if (value == args.end()) {
    return Failure{"invalid args `" + name + "` for command `" + std::string(command) + "`: command " +
                   std::string(command) + " missing required key " + name};
  }
  if (!value->is_string()) {
    return Failure{"invalid args `" + name + "` for command `" + std::string(command) +
                   "`: invalid type: " + std::string(value->type_name()) + ", expected a string"};
  }
  return value->get<std::string>();
}

}  // namespace quenlor::bridge
