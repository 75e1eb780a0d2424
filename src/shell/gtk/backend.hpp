#pragma once
// The GTK backend's hooks under the shared application handle: the GLib main loop and the
// windows of the shell state.

#include "shell/shell.hpp"

namespace quenlor::shell::gtk {

AppPtr make_app_handle();

}  // namespace quenlor::shell::gtk
