// What the window state operations read of a GTK window and its web view. GTK counts in logical
// pixels: sizes and positions are scaled to physical ones, as on the other backends.
#include "shell/gtk/shell_state.hpp"

namespace quenlor::shell::gtk {

namespace {

// Gives nothing for a null monitor, so callers may pass on what GDK returned unchecked. Position
// and size are multiplied by the monitor's own factor, not the window's: at scale 2, a logical
// 1920x1080 area at x 1920 is reported as 3840x2160 at x 3840.
std::optional<Monitor> monitor_of(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return Monitor{to_string(gdk_monitor_get_model(monitor)),
                 {area.x * scale, area.y * scale},
                 {area.width * scale, area.height * scale},
                 scale};
}

// Reads the live window on each call and caches no answers, so two calls may differ if the window
// changes between them. It borrows the window and its toplevel, and must not be used after either
// is gone.
class GtkWindowProbe final : public WindowProbe {
 public:
  explicit GtkWindowProbe(Window& window) : window_(window), toplevel_(GTK_WINDOW(window.toplevel)) {}

  std::string title() override { return to_string(gtk_window_get_title(toplevel_)); }

  PixelSize inner_size() override { return web_view_size(); }

  // The frame counts the window manager's decorations, unlike inner_size(), which measures the web
  // view alone.
  PixelSize outer_size() override {
    const GdkRectangle frame = frame_extents();
    return {frame.width * scale(), frame.height * scale()};
  }

  // The origin of the toplevel's native window in root coordinates; it stays 0,0 until the window
  // is realised.
  PixelPoint inner_position() override {
    int x = 0, y = 0;
    if (GdkWindow* native = gtk_widget_get_window(window_.toplevel)) gdk_window_get_origin(native, &x, &y);
    return {x * scale(), y * scale()};
  }

  PixelPoint outer_position() override {
    const GdkRectangle frame = frame_extents();
    return {frame.x * scale(), frame.y * scale()};
  }

  nlohmann::json scale_factor() override { return scale(); }

  PixelPoint cursor_position() override {
    int x = 0, y = 0;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr)
      gdk_device_get_position(pointer, nullptr, &x, &y);
    return {x, y};
  }

  PixelPoint web_view_position() override {
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(window_.view), &area);
    return {area.x, area.y};
  }

  // Takes the size GTK last allocated to the view, so it follows layout and not the configured
  // size: 800x600 at scale 2 gives 1600x1200.
  PixelSize web_view_size() override {
    return {gtk_widget_get_allocated_width(GTK_WIDGET(window_.view)) * scale(),
            gtk_widget_get_allocated_height(GTK_WIDGET(window_.view)) * scale()};
  }

  WindowFlags flags() override {
    GdkWindow* native = gtk_widget_get_window(window_.toplevel);
    // What the window manager last said of the window: nothing before it is first shown.
    const auto state = native ? gdk_window_get_state(native) : static_cast<GdkWindowState>(0);
    const bool resizable = gtk_window_get_resizable(toplevel_) != FALSE;
    WindowFlags flags;
    flags.maximized = gtk_window_is_maximized(toplevel_) != FALSE;
    flags.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    flags.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    flags.always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    flags.focused = gtk_window_is_active(toplevel_) != FALSE;
    // GTK's own notion of visible: a minimised window still counts, so this can be true together
    // with minimized.
    flags.visible = gtk_widget_is_visible(window_.toplevel) != FALSE;
    flags.enabled = gtk_widget_is_sensitive(window_.toplevel) != FALSE;
    flags.decorated = gtk_window_get_decorated(toplevel_) != FALSE;
    flags.closable = gtk_window_get_deletable(toplevel_) != FALSE;
    // GTK maximises what it may resize and minimises every normal window.
    flags.resizable = resizable;
    flags.maximizable = resizable;
    flags.minimizable = true;
    return flags;
  }

  std::optional<std::string> theme() override {
    // Must be a gboolean: g_object_get writes a whole int through the pointer, more than a bool
    // holds.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? "dark" : "light";
  }

  std::optional<std::vector<Monitor>> monitors(MonitorChoice choice) override {
    GdkDisplay* display = gdk_display_get_default();
    std::vector<Monitor> found;
    // Skips null monitors, so a choice that finds none yields an empty list, not a missing one.
    const auto add = [&found](GdkMonitor* monitor) {
      if (auto read = monitor_of(monitor)) found.push_back(std::move(*read));
    };
    if (choice == MonitorChoice::current) {
      if (GdkWindow* native = gtk_widget_get_window(window_.toplevel))
        add(gdk_display_get_monitor_at_window(gdk_window_get_display(native), native));
    } else if (choice == MonitorChoice::primary) {
      // GDK may know no primary monitor, as on Wayland; the list is then empty.
      add(gdk_display_get_primary_monitor(display));
    } else {
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        add(gdk_display_get_monitor(display, i));
    }
    return found;
  }

  // Only asks the window manager, which acts later: flags() may still give the old state right
  // after this returns.
  void toggle_maximize() override {
    if (gtk_window_is_maximized(toplevel_))
      gtk_window_unmaximize(toplevel_);
    else
      gtk_window_maximize(toplevel_);
  }

 private:
  int scale() const { return gtk_widget_get_scale_factor(window_.toplevel); }

  // Stays all zero while the toplevel has no native window, which makes outer_size() and
  // outer_position() zero too.
  GdkRectangle frame_extents() const {
    GdkRectangle frame{0, 0, 0, 0};
    if (GdkWindow* native = gtk_widget_get_window(window_.toplevel)) gdk_window_get_frame_extents(native, &frame);
    return frame;
  }

  Window& window_;
  GtkWindow* toplevel_;
};

}  // namespace

std::unique_ptr<WindowProbe> probe_window(Window& window) { return std::make_unique<GtkWindowProbe>(window); }

}  // namespace quenlor::shell::gtk
