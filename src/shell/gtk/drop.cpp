// The shell's own drop target on a web view: drags of URI lists never reach the web view, which
// would otherwise open the dropped file or link; those holding local files are reported to the
// page as the bridge's drag events.
#include "shell/gtk/shell_state.hpp"

namespace quenlor::shell::gtk {

namespace {

constexpr std::string_view kDragEnter = "quenlor://drag-enter";
constexpr std::string_view kDragOver = "quenlor://drag-over";
constexpr std::string_view kDragDrop = "quenlor://drag-drop";
constexpr std::string_view kDragLeave = "quenlor://drag-leave";

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool is_file_drag(GdkDragContext* context) {
  for (GList* item = gdk_drag_context_list_targets(context); item; item = item->next) {
    if (GDK_POINTER_TO_ATOM(item->data) == uri_list_atom()) return true;
  }
  return false;
}

Window* window_of(GtkWidget* widget) { return state().find(WEBKIT_WEB_VIEW(widget)); }

nlohmann::json position(gint x, gint y) { return {{"x", x}, {"y", y}}; }

void report(Window& window, std::string_view event, const nlohmann::json& payload) {
  state().emit_event(window, event, payload);
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  auto* window = window_of(widget);
  if (!window || !is_file_drag(context)) return FALSE;
  if (!window->drop.inside) {
    window->drop.inside = true;
    // Whether the list holds files is known when its data arrives: the answer to the source
    // and the enter event wait for it.
    gtk_drag_get_data(widget, context, uri_list_atom(), time);
  } else if (window->drop.list == DropState::List::files) {
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    report(*window, kDragOver, {{"position", position(x, y)}});
  } else if (window->drop.list == DropState::List::no_files) {
    gdk_drag_status(context, GdkDragAction{}, time);
  }
  return TRUE;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  auto* window = window_of(widget);
  if (!window || !is_file_drag(context)) return FALSE;
  window->drop.dropping = true;
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
  return TRUE;
}

std::vector<std::string> paths_of(GtkSelectionData* data) {
  std::vector<std::string> paths;
  const GStrvPtr uris(gtk_selection_data_get_uris(data));
  for (gchar** uri = uris.get(); uri && *uri; ++uri) {
    // A URI that names no local file (a link) is no path.
    if (const GCharPtr path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  return paths;
}

void on_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data, guint,
                      guint time, gpointer) {
  auto* window = window_of(widget);
  if (!window || !is_file_drag(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const auto paths = paths_of(data);
  // A list without local files (links dragged from a browser) is no file drag: the page hears
  // nothing of it, and it is still kept from the web view, which would navigate to the link.
  const nlohmann::json payload = {{"paths", paths}, {"position", position(x, y)}};
  if (window->drop.dropping) {
    const bool files = !paths.empty();
    const bool entered = window->drop.list == DropState::List::files;
    window->drop = DropState{};
    gtk_drag_finish(context, files, FALSE, time);
    if (!files) return;
    if (!entered) report(*window, kDragEnter, payload);
    report(*window, kDragDrop, payload);
  } else if (paths.empty()) {
    window->drop.list = DropState::List::no_files;
    gdk_drag_status(context, GdkDragAction{}, time);
  } else if (window->drop.list != DropState::List::files) {
    window->drop.list = DropState::List::files;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    report(*window, kDragEnter, payload);
  }
}

gboolean leave_later(gpointer data) {
  const std::unique_ptr<std::string> label(static_cast<std::string*>(data));
  auto* window = state().windows.find(*label);
  // GTK sends "drag-leave" just before "drag-drop": only a drag that did not drop has left.
  if (window && window->drop.inside && !window->drop.dropping) {
    const bool entered = window->drop.list == DropState::List::files;
    window->drop = DropState{};
    if (entered) report(*window, kDragLeave, nlohmann::json::object());
  }
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  auto* window = window_of(widget);
  if (!window || !is_file_drag(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  g_idle_add(leave_later, new std::string(window->label));
}

}  // namespace

void connect_drop_target(Window& window) {
  g_signal_connect(window.view, "drag-motion", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(window.view, "drag-drop", G_CALLBACK(on_drop), nullptr);
  g_signal_connect(window.view, "drag-data-received", G_CALLBACK(on_data_received), nullptr);
  g_signal_connect(window.view, "drag-leave", G_CALLBACK(on_leave), nullptr);
}

}  // namespace quenlor::shell::gtk
