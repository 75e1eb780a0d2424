// The built-in modules' operations that this platform answers: application information, events,
// paths, resources, web-view and window state, and the maximise toggle. Menus, tray icons and
// images are not part of this shell and answer with an error.
#include "bridge/page_scripts.hpp"
#include "shell/gtk/shell_state.hpp"

#include <filesystem>
#include <functional>
#include <map>

namespace quenlor::shell::gtk {

namespace {

using Json = nlohmann::json;
using Answer = Outcome<nlohmann::ordered_json>;

// Both members are references into the invocation that answer_operation holds, so a Call must not
// be kept after answer() returns.
struct Call {
  const Json& args;
  const bridge::Caller& caller;
};

Answer not_supported(std::string_view operation) {
  return Failure{std::string(operation) + " is not supported on this platform"};
}

// Falls back when the arguments are no object, the key is missing or its value is no string, so a
// label of 5 counts as not given. The contains() test must come before args[key], because reading
// a missing key of a const JSON object is undefined.
std::string string_arg(const Json& args, const char* key, std::string fallback = {}) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return fallback;
}

// Without a label the operation applies to the window that made the call. A label given as an
// empty string is still a string, so it is looked up as it stands and not replaced by the
// caller's.
Outcome<Window*> target_window(const Call& call) {
  const auto label = string_arg(call.args, "label", call.caller.window_label);
  if (auto* window = state().find(label)) return window;
  return Failure{"窗口不存在"};
}

Json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  // GDK measures in logical pixels and the answer is in device pixels: a monitor 1920 wide at
  // scale 2 is reported as 3840, and its position is multiplied the same way.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return {{"name", to_string(gdk_monitor_get_model(monitor))},
          {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
          {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
          {"scaleFactor", scale}};
}

// A toplevel that is not yet realized has no GdkWindow. Its state then reads as no bits set, so
// the minimized, fullscreen and always-on-top reads answer false instead of failing.
GdkWindowState window_state(Window& window) {
  GdkWindow* native = gtk_widget_get_window(window.toplevel);
  return native ? gdk_window_get_state(native) : static_cast<GdkWindowState>(0);
}

using WindowRead = std::function<Json(Window&)>;

// The bool parameter turns a gboolean or a masked state bit into true or false; passed to Json
// directly, these would reach the page as numbers.
Json flag(bool value) { return value; }

// Reads that need nothing but the window, keyed by the full operation name. The table is built on
// the first call and then kept, and std::less<> lets answer() search it with a string_view without
// making a string. To add a read, add an entry here; a name without one ends as "not supported".
const std::map<std::string, WindowRead, std::less<>>& window_reads() {
  static const std::map<std::string, WindowRead, std::less<>> reads = {
      {"window:title", [](Window& w) { return Json(to_string(gtk_window_get_title(GTK_WINDOW(w.toplevel)))); }},
      {"window:theme",
       [](Window&) {
         // g_object_get writes a gboolean, which is an int; a C++ bool here would be written past
         // its end.
         gboolean dark = FALSE;
         g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
         return Json(dark ? "dark" : "light");
       }},
      {"window:inner_size",
       [](Window& w) {
         // The inner size is the web view's, not the toplevel's, in device pixels: 800 by 600 at
         // scale 2 gives 1600 by 1200.
         const int scale = gtk_widget_get_scale_factor(w.toplevel);
         return Json{{"width", gtk_widget_get_allocated_width(GTK_WIDGET(w.view)) * scale},
                     {"height", gtk_widget_get_allocated_height(GTK_WIDGET(w.view)) * scale}};
       }},
      {"window:outer_size",
       [](Window& w) {
         // The frame extents include the window manager's decorations where GDK knows them. The
         // zeros stay as the answer when the window is not realized.
         GdkRectangle frame{0, 0, 0, 0};
         if (GdkWindow* native = gtk_widget_get_window(w.toplevel)) gdk_window_get_frame_extents(native, &frame);
         const int scale = gtk_widget_get_scale_factor(w.toplevel);
         return Json{{"width", frame.width * scale}, {"height", frame.height * scale}};
       }},
      {"window:inner_position",
       [](Window& w) {
         int x = 0, y = 0;
         // The origin is that of the toplevel's own GdkWindow in root coordinates, while
         // outer_position takes the corner of the frame around it.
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
         GdkWindow* native = gtk_widget_get_window(w.toplevel);
         return native ? monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(native), native))
                       : Json(nullptr);
       }},
      {"window:primary_monitor",
       [](Window&) { return monitor_json(gdk_display_get_primary_monitor(gdk_display_get_default())); }},
      {"window:available_monitors",
       [](Window&) {
         GdkDisplay* display = gdk_display_get_default();
         Json list = Json::array();
         for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
           list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
         }
         return list;
       }},
      {"window:cursor_position",
       [](Window&) {
         // Without a seat or a pointer device both stay 0, and the call still succeeds.
         int x = 0, y = 0;
         GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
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
         GtkAllocation area;
         // The allocation counts from the GDK window the view is placed in, not from the screen as
         // window:inner_position does.
         gtk_widget_get_allocation(GTK_WIDGET(w.view), &area);
         return Json{{"x", area.x}, {"y", area.y}};
       }},
      {"webview:size",
       [](Window& w) {
         const int scale = gtk_widget_get_scale_factor(w.toplevel);
         return Json{{"width", gtk_widget_get_allocated_width(GTK_WIDGET(w.view)) * scale},
                     {"height", gtk_widget_get_allocated_height(GTK_WIDGET(w.view)) * scale}};
       }},
  };
  return reads;
}

Answer event_operation(std::string_view operation, const Call& call) {
  // Nothing is registered on this side: emit_event hands each event to the page's own script, so
  // both calls just succeed.
  if (operation == "event:listen" || operation == "event:unlisten") return Json(nullptr);
  const auto event = string_arg(call.args, "event");
  // The empty test is needed because find_first_not_of also returns npos for an empty string.
  // "file/open:1" passes, "file open" fails at its space.
  const bool valid = !event.empty() && event.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                               "0123456789-/:_") == std::string::npos;
  if (!valid) return Failure{"an event name holds letters, digits, '-', '/', ':' and '_' only"};
  const Json payload = call.args.is_object() && call.args.contains("payload") ? call.args["payload"] : Json(nullptr);
  // emit_event takes an empty label to mean every window. Any event operation that is not handled
  // above this point goes to a single target.
  if (operation == "event:emit") {
    emit_event("", event, payload);
  } else {
    const auto target = string_arg(call.args, "target");
    // Without this lookup an unknown label would match no window in emit_event and the caller
    // would still be told of success.
    if (!state().find(target)) return Failure{"窗口不存在"};
    emit_event(target, event, payload);
  }
  return Json(nullptr);
}

Answer app_operation(std::string_view operation) {
  const auto& context = state().context;
  if (operation == "app:name") return Json(context.package.name);
  if (operation == "app:version") return Json(context.package.version);
  if (operation == "app:identifier") return Json(context.config.identity.identifier);
  if (operation == "app:package_type") return Json(nullptr);  // not installed from a package format
  if (operation == "app:shell_version") {
    // These functions report the WebKit library loaded at run time, which can differ from the
    // headers the program was compiled against.
    return Json(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
                std::to_string(webkit_get_micro_version()));
  }
  return Json(nullptr);  // app:add_listener, app:remove_listener: nothing is kept per listener
}

// The base must not be null, as a std::string is built from it directly. The result is only a
// name: with "/home/u/.cache" it is "/home/u/.cache/" plus the identifier, and no folder is
// created.
std::string app_folder(const char* base) {
  return std::string(base) + "/" + state().context.config.identity.identifier;
}

Answer resolve_directory(const std::string& name) {
  // Each entry is a function, so only the folder asked for is looked up. GLib returns null for a
  // special folder the user has not set up, and to_string makes that an empty string.
  const std::map<std::string, std::function<std::string()>, std::less<>> folders = {
      {"home", [] { return to_string(g_get_home_dir()); }},
      {"temp", [] { return to_string(g_get_tmp_dir()); }},
      {"cache", [] { return to_string(g_get_user_cache_dir()); }},
      {"config", [] { return to_string(g_get_user_config_dir()); }},
      {"data", [] { return to_string(g_get_user_data_dir()); }},
      {"local_data", [] { return to_string(g_get_user_data_dir()); }},
      {"runtime", [] { return to_string(g_get_user_runtime_dir()); }},
      {"app_cache", [] { return app_folder(g_get_user_cache_dir()); }},
      {"app_config", [] { return app_folder(g_get_user_config_dir()); }},
      {"app_data", [] { return app_folder(g_get_user_data_dir()); }},
      {"app_local_data", [] { return app_folder(g_get_user_data_dir()); }},
      {"app_log", [] { return app_folder(g_get_user_data_dir()) + "/logs"; }},
      {"audio", [] { return to_string(g_get_user_special_dir(G_USER_DIRECTORY_MUSIC)); }},
      {"desktop", [] { return to_string(g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP)); }},
      {"document", [] { return to_string(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS)); }},
      {"download", [] { return to_string(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)); }},
      {"picture", [] { return to_string(g_get_user_special_dir(G_USER_DIRECTORY_PICTURES)); }},
      {"public", [] { return to_string(g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE)); }},
      {"template", [] { return to_string(g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES)); }},
      {"video", [] { return to_string(g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS)); }},
      {"font", [] { return to_string(g_get_user_data_dir()) + "/fonts"; }},
  };
  const auto it = folders.find(name);
  if (it == folders.end()) return Failure{"unknown folder: " + name};
  auto path = it->second();
  // Catches the unset special folders. Entries that append a suffix, such as "font", cannot be
  // empty and do not end here.
  if (path.empty()) return Failure{"the folder " + name + " is not known on this system"};
  return Json(path);
}

// Works on the text alone: the disk is not read and symbolic links are not followed. "/a/b/../c/"
// becomes "/a/c/" and then loses its last slash, giving "/a/c"; the size test keeps the root "/"
// whole. Empty text means the current directory, ".".
std::string normalize(const std::string& text) {
  if (text.empty()) return ".";
  auto normal = std::filesystem::path(text).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal.empty() ? "." : normal;
}

// Keeps the order and silently drops what is no string: ["a", 1, "b"] gives "a" and "b". Missing
// or malformed arguments give an empty list.
std::vector<std::string> path_list(const Json& args) {
  std::vector<std::string> parts;
  if (args.is_object() && args.contains("paths") && args["paths"].is_array()) {
    for (const auto& part : args["paths"]) {
      if (part.is_string()) parts.push_back(part.get<std::string>());
    }
  }
  return parts;
}

Answer path_operation(std::string_view operation, const Call& call) {
  if (operation == "path:resolve_directory") return resolve_directory(string_arg(call.args, "directory"));
  if (operation == "path:join" || operation == "path:resolve") {
    std::filesystem::path joined;
    if (operation == "path:resolve") {
      // Resolving starts from the process's working directory, so relative parts end up absolute;
      // join starts from nothing and may stay relative.
      GCharPtr current(g_get_current_dir());
      joined = current.get();
    }
    for (const auto& part : path_list(call.args)) {
      // Appending an empty path would only add a trailing separator.
      if (part.empty()) continue;
      // The path operator / drops its left side when the right one is absolute. That suits
      // resolve, where "/a" and "/b" give "/b". Join cuts the leading slash of later parts, so the
      // same two give "/a/b"; its first part keeps the slash because nothing is joined yet.
      joined = (operation == "path:join" && !part.empty() && part.front() == '/' && !joined.empty())
                   ? joined / part.substr(1)
                   : joined / part;
    }
    // With no usable parts join answers "." and resolve answers the working directory.
    return Json(normalize(joined.string()));
  }
  const std::filesystem::path path(string_arg(call.args, "path"));
  if (operation == "path:normalize") return Json(normalize(path.string()));
  if (operation == "path:dirname") {
    // Normalizing first removes a trailing slash, so "/a/b/" gives "/a" and not "/a/b". A bare
    // "file" has no parent and gives ".".
    const auto parent = std::filesystem::path(normalize(path.string())).parent_path().string();
    return Json(parent.empty() ? "." : parent);
  }
  // The dot is part of the answer and only the last extension counts: "a.tar.gz" gives ".gz". A
  // name such as ".profile" has none and gives an empty string.
  if (operation == "path:extname") return Json(path.extension().string());
  if (operation == "path:basename") {
    auto name = std::filesystem::path(normalize(path.string())).filename().string();
    const auto ext = string_arg(call.args, "ext");
    // The name must be longer than the suffix, so a file called just ".txt" keeps its name, while
    // "notes.txt" with ".txt" becomes "notes".
    if (!ext.empty() && name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      name.resize(name.size() - ext.size());
    }
    return Json(name);
  }
  // Reached by every path operation not matched above, so a new one needs its own branch before
  // this line.
  return Json(path.is_absolute());  // path:is_absolute
}

Json window_list() {
  Json labels = Json::array();
  for (const auto& [label, window] : state().windows) labels.push_back(label);
  return labels;
}

// The order matters: operations that need no window are answered first, then the target is looked
// up, then the window operations run. A wrong label is therefore reported before an unsupported
// window operation is. A name without a colon is its own module, since substr then takes the whole
// text.
Answer answer(std::string_view operation, const Call& call) {
  const auto module = operation.substr(0, operation.find(':'));
  if (module == "app") return app_operation(operation);
  if (module == "event") return event_operation(operation, call);
  if (module == "path") return path_operation(operation, call);
  if (module == "resources") return Json(nullptr);  // this shell hands out no resource handles
  if (module == "image" || module == "menu" || module == "tray") return not_supported(operation);
  if (operation == "window:list") return window_list();
  if (operation == "webview:list") {
    Json list = Json::array();
    // A window and its web view share one label here, so the same text fills both fields.
    for (const auto& [label, window] : state().windows) list.push_back({{"label", label}, {"windowLabel", label}});
    return list;
  }
  if (operation == "webview:toggle_devtools") return Failure{"the developer tools are not enabled"};
  auto target = target_window(call);
  if (const auto* failure = std::get_if<Failure>(&target)) return *failure;
  Window& window = *std::get<Window*>(target);
  if (operation == "window:toggle_maximize") {
    // GTK passes maximizing on to the window manager as a request, so the answer may go out before
    // the window has changed.
    if (gtk_window_is_maximized(GTK_WINDOW(window.toplevel))) gtk_window_unmaximize(GTK_WINDOW(window.toplevel));
    else gtk_window_maximize(GTK_WINDOW(window.toplevel));
    return Json(nullptr);
  }
  const auto& reads = window_reads();
  if (const auto it = reads.find(operation); it != reads.end()) return it->second(window);
  // Window and webview operations outside the table end here, as do modules this shell does not
  // know.
  return not_supported(operation);
}

}  // namespace

// Answers an invocation from the first extension whose name is its module, or else from the
// built-in operations. Extensions are asked first, so one named "window" would take over that
// whole module. It touches GTK widgets and therefore belongs on the main thread.
void answer_operation(bridge::Invocation invocation) {
  auto& shell = state();
  // A copy, not a view, so it does not depend on the command string once the invocation is moved
  // away.
  const std::string module = invocation.command.substr(0, invocation.command.find(':'));
  for (const auto& extension : shell.builder.extensions) {
    if (extension.name == module) {
      // The responder goes along with the invocation, so answering is now up to the extension, and
      // nothing here may read the invocation after the move.
      extension.handle(std::move(invocation), shell.app);
      return;
    }
  }
  // The operation has finished before settle is called, so the references in the temporary Call
  // outlive their use.
  invocation.responder.settle(answer(invocation.command, Call{invocation.args, invocation.caller}));
}

// Delivers an event by running a script in the page: "tick" with {"n":1} ends in deliver("tick",
// {"n":1}). An empty target label reaches every window, a label without a window reaches none and
// raises no error.
void emit_event(std::string_view target_label, std::string_view event, const nlohmann::json& payload) {
  const std::string script = "window.__QUENLOR_INTERNALS__ && window.__QUENLOR_INTERNALS__.events && "
                             "window.__QUENLOR_INTERNALS__.events.deliver(" +
                             bridge::js_string(event) + ", " +
                             payload.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ");";
  auto& shell = state();
  for (auto& [label, window] : shell.windows) {
    if (target_label.empty() || label == target_label) shell.evaluate(*window, script);
  }
}

}  // namespace quenlor::shell::gtk
