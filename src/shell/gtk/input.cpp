// Zoom stays where it is: Ctrl+wheel and the zoom keys are swallowed before the web view sees them.
#include "shell/gtk/shell_state.hpp"

namespace quenlor::shell::gtk {

namespace {

// TRUE ends the signal before the web view's own handler runs; a wheel turn without Ctrl gets
// FALSE and scrolls the page as usual.
gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
  return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;
}

bool is_zoom_key(guint keyval) {
  switch (keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_0:
    case GDK_KEY_KP_Add:
    case GDK_KEY_KP_Subtract:
    case GDK_KEY_KP_Equal:
    case GDK_KEY_KP_0:
    // The keypad's 0 key sends this keyval while Num Lock is off.
    case GDK_KEY_KP_Insert:
    case GDK_KEY_ZoomIn:
    case GDK_KEY_ZoomOut:
      return true;
    default:
      return false;
  }
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
  // Dedicated zoom keys are stopped with or without Ctrl. The others also type text, so they are
  // stopped only with Ctrl: a plain "-" still reaches the page.
  if (event->keyval == GDK_KEY_ZoomIn || event->keyval == GDK_KEY_ZoomOut) return TRUE;
  return ((event->state & GDK_CONTROL_MASK) && is_zoom_key(event->keyval)) ? TRUE : FALSE;
}

}  // namespace

void connect_input_guards(WebKitWebView* view) {
  g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
}

}  // namespace quenlor::shell::gtk
