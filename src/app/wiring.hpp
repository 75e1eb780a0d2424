#pragma once
// What the program runs in the shell: the four commands, the update service's module and the
// set-up hook.

#include "shell/shell.hpp"
#include "update/service.hpp"

#include <functional>
#include <memory>

namespace quenlor::app {

using UpdateServicePtr = std::shared_ptr<update::UpdateService>;

// Starts a detached task (the runtime in the program, an inline or recording runner in tests).
using Spawn = std::function<void(std::function<void()>)>;

// The four commands by name: open_url as a detached task through `spawn`, the three update
// commands as the update service's own tasks.
shell::HandlerTable command_table(const UpdateServicePtr& updates, Spawn spawn);

// The module "updater": the update global object's operations, as the update service's tasks.
shell::Handler update_module(UpdateServicePtr updates);

// open_url: parse the text as an absolute URL, then open window "external" on it.
Result<nlohmann::ordered_json> open_url(const shell::AppPtr& app, const std::string& text);

// The set-up hook: the same-window link script once in window "main", then the startup update
// check as a detached task. A missing window "main" or runtime stops the program (status 101).
Result<void> set_up(const shell::AppPtr& app, const UpdateServicePtr& updates,
                    const std::function<void()>& start_runtime);

// Starts a detached task on the asynchronous runtime.
void spawn_on_runtime(std::function<void()> task);

}  // namespace quenlor::app
