// The window and web-view state that pages may read (sizes, positions, monitors, state flags),
// and the maximise toggle: the backend's part of the shell's window module.
#include "shell/gtk/shell_state.hpp"

#include <functional>
#include <map>

namespace quenlor::shell::gtk {

namespace {

using Json = nlohmann::json;

// GDK gives the geometry in logical pixels, and the page gets it multiplied by the scale: a 1920
// by 1080 area at scale 2 is reported as 3840 by 2160. A null monitor becomes JSON null.
Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return {{"name", to_string(gdk_monitor_get_model(monitor))},
          {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
          {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
          {"scaleFactor", scale}};
}

// Before the native window exists this is 0, so every flag tested against it reads as false.
GdkWindowState window_state(Window& window) {
  GdkWindow* native = gtk_widget_get_window(window.toplevel);
  return native ? gdk_window_get_state(native) : static_cast<GdkWindowState>(0);
}

using WindowRead = std::function<Json(Window&)>;

// The bool parameter turns a masked state into true or false. Without it, `state & mask` would
// reach the page as a number.
Json flag(bool value) { return value; }

// Maps each operation name to the function that reads its value. The table is built on the first
// call and kept; a new read needs only an entry here, since window_operation() looks names up in
// it.
const std::map<std::string, WindowRead, std::less<>>& window_reads() {
  static const std::map<std::string, WindowRead, std::less<>> reads = {
      {"window:title", [](Window& w) { return Json(to_string(gtk_window_get_title(GTK_WINDOW(w.toplevel)))); }},
      {"window:theme",
       [](Window&) {
         gboolean dark = FALSE;
         // Reports the application's preference for a dark theme, not the colours of the theme in
         // use.
         g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
         return Json(dark ? "dark" : "light");
       }},
      {"window:inner_size",
       [](Window& w) {
         // Measures the web view, not the native window: a view of 800 by 600 at scale 2 gives
         // 1600 by 1200.
         const int scale = gtk_widget_get_scale_factor(w.toplevel);
         return Json{{"width", gtk_widget_get_allocated_width(GTK_WIDGET(w.view)) * scale},
                     {"height", gtk_widget_get_allocated_height(GTK_WIDGET(w.view)) * scale}};
       }},
      {"window:outer_size",
       [](Window& w) {
         // The extents include the window manager's frame where there is one. The zeros stay if
         // the native window does not exist yet.
         GdkRectangle frame{0, 0, 0, 0};
         if (GdkWindow* native = gtk_widget_get_window(w.toplevel)) gdk_window_get_frame_extents(native, &frame);
         const int scale = gtk_widget_get_scale_factor(w.toplevel);
         return Json{{"width", frame.width * scale}, {"height", frame.height * scale}};
       }},
      {"window:inner_position",
       [](Window& w) {
         int x = 0, y = 0;
         // The origin is that of the window's own area on the screen, whereas the outer position
         // below starts at the corner of the surrounding frame.
         if (GdkWindow* native = gtk_widget_get_window(w.toplevel)) gdk_window_get_origin(native, &x, &y);
         const int scale = gtk_widget_get_scale_factor(w.toplevel);
         return Json{{"x", x * scale}, {"y", y * scale}};
       }},
      {"window:outer_position",
       [](Window& w) {
         GdkRectangle frame{0, 0, 0, 0};
         if (GdkWindow* native = gtk_widget_get_window(w.toplevel)) gdk_window_get_frame_extents(native, &frame);
         const int scale = gtk_widget_get_scale_factor(w.toplevel);
         return Json{{"x", frame.x * scale}, {"y", frame.y * scale}};
       }},
      {"window:scale_factor", [](Window& w) { return Json(gtk_widget_get_scale_factor(w.toplevel)); }},
      {"window:current_monitor",
       [](Window& w) {
         // A window without its native counterpart is on no monitor yet, so the page gets null.
         GdkWindow* native = gtk_widget_get_window(w.toplevel);
         return native ? monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(native), native))
                       : Json(nullptr);
       }},
      {"window:primary_monitor",
       [](Window&) { return monitor_json(gdk_display_get_primary_monitor(gdk_display_get_default())); }},
      {"window:available_monitors",
       [](Window&) {
         GdkDisplay* display = gdk_display_get_default();
         // Made an array explicitly, so that a display without monitors gives an empty list and
         // not null.
         Json list = Json::array();
         for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
           list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
         }
         return list;
       }},
      {"window:cursor_position",
       [](Window&) {
         int x = 0, y = 0;
         GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
         // Without a seat or a pointer device the position stays at 0, 0.
         if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
           gdk_device_get_position(pointer, nullptr, &x, &y);
         }
         return Json{{"x", x}, {"y", y}};
       }},
      {"window:is_maximized", [](Window& w) { return flag(gtk_window_is_maximized(GTK_WINDOW(w.toplevel))); }},
      {"window:is_minimized", [](Window& w) { return flag(window_state(w) & GDK_WINDOW_STATE_ICONIFIED); }},
      {"window:is_fullscreen", [](Window& w) { return flag(window_state(w) & GDK_WINDOW_STATE_FULLSCREEN); }},
      {"window:is_focused", [](Window& w) { return flag(gtk_window_is_active(GTK_WINDOW(w.toplevel))); }},
      {"window:is_visible", [](Window& w) { return flag(gtk_widget_is_visible(w.toplevel)); }},
      {"window:is_enabled", [](Window& w) { return flag(gtk_widget_is_sensitive(w.toplevel)); }},
      {"window:is_decorated", [](Window& w) { return flag(gtk_window_get_decorated(GTK_WINDOW(w.toplevel))); }},
      {"window:is_resizable", [](Window& w) { return flag(gtk_window_get_resizable(GTK_WINDOW(w.toplevel))); }},
      {"window:is_closable", [](Window& w) { return flag(gtk_window_get_deletable(GTK_WINDOW(w.toplevel))); }},
      // GTK maximises what it may resize and minimises every normal window.
      {"window:is_maximizable", [](Window& w) { return flag(gtk_window_get_resizable(GTK_WINDOW(w.toplevel))); }},
      {"window:is_minimizable", [](Window&) { return flag(true); }},
      {"window:is_always_on_top", [](Window& w) { return flag(window_state(w) & GDK_WINDOW_STATE_ABOVE); }},
      {"webview:position",
       [](Window& w) {
         // The view's place within its native window, not on the screen.
         GtkAllocation area;
         gtk_widget_get_allocation(GTK_WIDGET(w.view), &area);
         return Json{{"x", area.x}, {"y", area.y}};
       }},
      {"webview:size",
       [](Window& w) {
         // The same calculation as "window:inner_size", so the two must be changed together.
         const int scale = gtk_widget_get_scale_factor(w.toplevel);
         return Json{{"width", gtk_widget_get_allocated_width(GTK_WIDGET(w.view)) * scale},
                     {"height", gtk_widget_get_allocated_height(GTK_WIDGET(w.view)) * scale}};
       }},
  };
  return reads;
}

}  // namespace

// The toggle is handled first because it changes the window; all other names are looked up in the
// table of reads. A name found in neither gives a failure that carries the name, so a caller can
// tell it from a read that returned null.
Result<nlohmann::ordered_json> window_operation(std::string_view operation, Window& window) {
  if (operation == "window:toggle_maximize") {
    // GTK only passes a request to the window manager, and the state changes later. The answer is
    // therefore null, not the new state; a page learns that from "window:is_maximized".
    if (gtk_window_is_maximized(GTK_WINDOW(window.toplevel)))
      gtk_window_unmaximize(GTK_WINDOW(window.toplevel));
    else
      gtk_window_maximize(GTK_WINDOW(window.toplevel));
    return nlohmann::ordered_json(nullptr);
  }
  const auto& reads = window_reads();
  const auto it = reads.find(operation);
  if (it == reads.end()) return Failure{std::string(operation) + " is not supported on this platform"};
  // The reads build plain JSON, which sorts its keys, and the conversion keeps that order: a size
  // arrives with "height" before "width", whatever the order in the table.
  return nlohmann::ordered_json(it->second(window));
}

}  // namespace quenlor::shell::gtk
