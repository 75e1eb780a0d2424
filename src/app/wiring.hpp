#pragma once
// What the program registers with the shell: the update service as its one extension, the
// command dispatcher of the four commands, and the set-up hook.

#include "bridge/dispatcher.hpp"
#include "shell/shell.hpp"
#include "update/service.hpp"

#include <memory>

namespace quenlor::app {

// The update service, made when the application is built (from the context's configuration).
struct UpdateSlot {
  std::shared_ptr<update::UpdateService> service;
};

// Creates the update service from the configuration's "updater" entry and the running version.
shell::Extension updater_extension(std::shared_ptr<UpdateSlot> slot);

// The command dispatcher: the four commands as tasks on the asynchronous runtime.
std::function<bool(bridge::Invocation&, const shell::AppPtr&)> command_dispatcher(std::shared_ptr<UpdateSlot> slot,
                                                                                  bridge::Spawn spawn);

// open_url: parse the text as an absolute URL, then open window "external" on it.
Outcome<nlohmann::ordered_json> open_url(const shell::AppPtr& app, const std::string& text);

// The set-up hook: the same-window link script once in window "main", then the startup update
// check as a detached task. A missing window "main" or runtime stops the program (status 101).
shell::Done set_up(const shell::AppPtr& app, const std::shared_ptr<UpdateSlot>& slot,
                   const std::function<void()>& start_runtime);

// Starts a detached task on the asynchronous runtime.
void spawn_on_runtime(std::function<void()> task);

}  // namespace quenlor::app
