#pragma once

#include <gtk/gtk.h>

namespace quenlor::shell::gtk {

// Gives a window the application's icons, compiled into the program.
void apply_window_icon(GtkWindow* window);

}  // namespace quenlor::shell::gtk
