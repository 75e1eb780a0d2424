/*
 * Matches an invocation's command by exact name and turns it into a task that settles the page's
 * promise. dispatch picks the body, moves the invocation into shared ownership and hands both to
 * the spawn function, which decides where and when the task runs. The open_url body first reads
 * its address through string_argument; the other three ignore their arguments.
 */
#include "bridge/dispatcher.hpp"

#include <algorithm>
#include <memory>

namespace quenlor::bridge {

CommandDispatcher::CommandDispatcher(CommandBodies bodies, Spawn spawn)
    : bodies_(std::move(bodies)), spawn_(std::move(spawn)) {}

bool CommandDispatcher::is_command(std::string_view name) {
  return std::find(kCommandNames.begin(), kCommandNames.end(), name) != kCommandNames.end();
}

Outcome<std::string> string_argument(const nlohmann::json& args, std::string_view key, std::string_view command) {
  const std::string name(key);
  if (!args.is_object() || !args.contains(name)) {
    return Failure{"invalid args `" + name + "` for command `" + std::string(command) + "`: command " +
                   std::string(command) + " missing required key " + name};
  }
  const auto& value = args.at(name);
  // A key that is present but null is refused here, as "invalid type: null, expected a string",
  // not as a missing key.
  if (!value.is_string()) {
    return Failure{"invalid args `" + name + "` for command `" + std::string(command) +
                   "`: invalid type: " + std::string(value.type_name()) + ", expected a string"};
  }
  return value.get<std::string>();
}

bool CommandDispatcher::dispatch(Invocation& invocation) const {
  std::function<Outcome<nlohmann::ordered_json>(const nlohmann::json&)> body;
  const auto& name = invocation.command;
  if (name == kOpenUrl) {
    // The function is copied out of bodies_, so a task still waiting or running does not need the
    // dispatcher to exist.
    body = [open_url = bodies_.open_url](const nlohmann::json& args) -> Outcome<nlohmann::ordered_json> {
      auto url = string_argument(args, "url", kOpenUrl);
      if (const auto* failure = std::get_if<Failure>(&url)) return *failure;
      return open_url(std::get<std::string>(url));
    };
  } else if (name == kCheckForUpdate) {
    body = [run = bodies_.check_for_update](const nlohmann::json&) { return run(); };
  } else if (name == kDownloadAndInstallUpdate) {
    body = [run = bodies_.download_and_install_update](const nlohmann::json&) { return run(); };
  } else if (name == kDoInstallUpdate) {
    body = [run = bodies_.do_install_update](const nlohmann::json&) { return run(); };
  } else {
    return false;
  }
  // The task owns the invocation; nobody keeps its handle.
  auto owned = std::make_shared<Invocation>(std::move(invocation));
  // std::function needs a copyable callable, hence the shared pointer. From here `name` refers
  // into a moved-from invocation and must not be read.
  spawn_([owned, body = std::move(body)] {
    Outcome<nlohmann::ordered_json> outcome = Failure{"the command failed"};
    try {
      outcome = body(owned->args);
    } catch (const std::exception& error) {
      outcome = Failure{error.what()};
    }
    owned->responder.settle(std::move(outcome));
  });
  return true;
}

}  // namespace quenlor::bridge
