#pragma once
// The shell's own modules, answered on the main thread: application information, events, paths,
// resources, and window and web-view state (read through the backend's handle). Menus, tray
// icons and images are not part of this shell and answer with an error.

#include "shell/shell.hpp"

namespace quenlor::shell {

HandlerTable builtin_modules(const AppContext& context);

}  // namespace quenlor::shell
