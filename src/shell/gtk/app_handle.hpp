#pragma once
// The GTK shell's application handle: every call may come from any thread; window work runs on
// the main thread and the caller waits for it there only when it is not the main thread.

#include "shell/shell.hpp"

namespace quenlor::shell::gtk {

AppPtr make_app_handle();

}  // namespace quenlor::shell::gtk
