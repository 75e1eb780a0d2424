// Window placement kept between runs: a remembered window opens where it was closed, fitted
// to the screen it was on, and its placement is written to the data folder whenever it settles
// and when the window goes.
#include "shell/core/window_placement.hpp"
#include "shell/gtk/shell_state.hpp"

#include <glib/gstdio.h>

namespace quenlor::shell::gtk {

namespace {

// Moving or resizing sends a burst of configure events: write once the window has settled.
constexpr guint kSettleMilliseconds = 500;

std::string placement_file(const Window& window) {
  return std::string(g_get_user_data_dir()) + "/" + state().core->context().config.identity.identifier + "/window-" +
         window.label;
}

void write_placement(Window& window) {
  if (window.placement_timer != 0) g_source_remove(window.placement_timer);
  window.placement_timer = 0;
  if (!window.placement || window.placement->frame.width <= 0) return;
  const std::string file = placement_file(window);
  const GCharPtr folder(g_path_get_dirname(file.c_str()));
  g_mkdir_with_parents(folder.get(), 0700);
  const std::string text = placement_text(*window.placement);
  // A failed write costs only the next start its placement: nothing for the reader to act on.
  g_file_set_contents(file.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

gboolean on_settled(gpointer data) {
  auto& window = *static_cast<Window*>(data);
  window.placement_timer = 0;
  write_placement(window);
  return G_SOURCE_REMOVE;
}

void placement_changed(Window& window) {
  if (window.placement_timer != 0) g_source_remove(window.placement_timer);
  window.placement_timer = g_timeout_add(kSettleMilliseconds, on_settled, &window);
}

gboolean on_configure(GtkWidget* toplevel, GdkEventConfigure*, gpointer data) {
  auto& window = *static_cast<Window*>(data);
  GdkWindow* native = gtk_widget_get_window(toplevel);
  const int flags = native ? gdk_window_get_state(native) : 0;
  // A maximised, full-screen, tiled or minimised window keeps the frame it will return to.
  constexpr int kNotRestored =
      GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_ICONIFIED;
  if ((flags & kNotRestored) == 0) {
    auto& frame = window.placement->frame;
    gtk_window_get_position(GTK_WINDOW(toplevel), &frame.x, &frame.y);
    gtk_window_get_size(GTK_WINDOW(toplevel), &frame.width, &frame.height);
  }
  placement_changed(window);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& window = *static_cast<Window*>(data);
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) == 0) return FALSE;
  window.placement->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  placement_changed(window);
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) { write_placement(*static_cast<Window*>(data)); }

std::optional<WindowPlacement> read_placement(const Window& window) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(placement_file(window).c_str(), &contents, &length, nullptr)) return std::nullopt;
  const GCharPtr owned(contents);
  return parse_placement(std::string_view(contents, length));
}

ScreenRect work_area_at(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  // The screen under the window's middle, or the nearest one when that screen is gone.
  GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr;
  if (!monitor) return {};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

}  // namespace

void remember_placement(Window& window) {
  auto* toplevel = GTK_WINDOW(window.toplevel);
  window.placement = WindowPlacement{};
  if (const auto saved = read_placement(window)) {
    const auto& frame = saved->frame;
    const auto placement = fit_placement(*saved, work_area_at(frame.x + frame.width / 2, frame.y + frame.height / 2));
    gtk_window_set_position(toplevel, GTK_WIN_POS_NONE);
    gtk_window_set_default_size(toplevel, placement.frame.width, placement.frame.height);
    gtk_window_move(toplevel, placement.frame.x, placement.frame.y);
    if (placement.maximized) gtk_window_maximize(toplevel);
    window.placement = placement;
  }
  g_signal_connect(window.toplevel, "configure-event", G_CALLBACK(on_configure), &window);
  g_signal_connect(window.toplevel, "window-state-event", G_CALLBACK(on_window_state), &window);
  g_signal_connect(window.toplevel, "destroy", G_CALLBACK(on_destroy), &window);
}

}  // namespace quenlor::shell::gtk
