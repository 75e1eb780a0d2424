// A native drag for the end-to-end tests: a small window at the screen's top-left corner offers
// one file (or, with --uri, any address) as "text/uri-list", and the X server's test extension
// moves the real pointer from it to a point on the screen, where the button is released (a drop)
// or, with --leave, back to this window (a drag that entered a window and left it without
// dropping).
//
//   quenlor-drag-source (--file PATH | --uri URI) --to X,Y [--leave]
//
// Ends with status 0 once GTK has finished the drag, writing "drag ended: dropped" or, when no
// window took the drop, "drag ended: not taken"; 1 if it did not finish within 15 seconds,
// 2 on bad arguments.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

namespace {

struct Point {
  int x = 0;
  int y = 0;
};

struct Step {
  enum Kind { kMove, kPress, kRelease } kind = kMove;
  Point at;
};

struct Drag {
  std::string uri;
  Point target;
  bool leave = false;
  GtkWidget* source = nullptr;
  std::deque<Step> steps;
  bool taken = true;
  int status = 1;
};

constexpr int kSourceSize = 120;
constexpr int kPath = 24;  // pointer moves between two points
constexpr guint kStepMs = 25;

bool parse_point(std::string_view text, Point& point) {
  return std::sscanf(std::string(text).c_str(), "%d,%d", &point.x, &point.y) == 2;
}

void add_path(Drag& drag, Point from, Point to) {
  for (int i = 1; i <= kPath; ++i) {
    drag.steps.push_back({Step::kMove, {from.x + (to.x - from.x) * i / kPath, from.y + (to.y - from.y) * i / kPath}});
  }
}

void plan(Drag& drag, Point origin) {
  const Point grip{origin.x + kSourceSize / 2, origin.y + kSourceSize / 2};
  drag.steps.push_back({Step::kMove, grip});
  drag.steps.push_back({Step::kPress, grip});
  add_path(drag, grip, drag.target);
  // A few small moves at the target, so that the window sees the pointer move over it.
  for (int i = 0; i < 6; ++i) {
    drag.steps.push_back({Step::kMove, {drag.target.x + (i % 2 == 0 ? 1 : -1), drag.target.y}});
  }
  drag.steps.push_back({Step::kMove, drag.target});
  if (drag.leave) {
    add_path(drag, drag.target, grip);
    drag.steps.push_back({Step::kRelease, grip});
  } else {
    drag.steps.push_back({Step::kRelease, drag.target});
  }
}

gboolean next_step(gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  if (drag.steps.empty()) return G_SOURCE_REMOVE;
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const Step step = drag.steps.front();
  drag.steps.pop_front();
  switch (step.kind) {
    case Step::kMove:
      XTestFakeMotionEvent(display, -1, step.at.x, step.at.y, CurrentTime);
      break;
    case Step::kPress:
    case Step::kRelease:
      XTestFakeButtonEvent(display, 1, step.kind == Step::kPress ? True : False, CurrentTime);
      break;
  }
  XFlush(display);
  return drag.steps.empty() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

gboolean start(gpointer data) {
  auto& drag = *static_cast<Drag*>(data);
  Point origin;
  gdk_window_get_origin(gtk_widget_get_window(drag.source), &origin.x, &origin.y);
  plan(drag, origin);
  g_timeout_add(kStepMs, next_step, &drag);
  return G_SOURCE_REMOVE;
}

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user) {
  auto& drag = *static_cast<Drag*>(user);
  gchar* uris[] = {drag.uri.data(), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

gboolean on_drag_failed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer user) {
  static_cast<Drag*>(user)->taken = false;
  return TRUE;  // no animation of the icon flying back
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer user) {
  auto& drag = *static_cast<Drag*>(user);
  drag.status = 0;
  std::puts(drag.taken ? "drag ended: dropped" : "drag ended: not taken");
  gtk_main_quit();
}

gboolean give_up(gpointer) {
  std::fputs("the drag did not finish\n", stderr);
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer data) {
  // Let the window settle on the screen before the pointer starts.
  g_timeout_add(300, start, data);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  Drag drag;
  std::string file;
  bool have_target = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--file" && i + 1 < argc) {
      file = argv[++i];
    } else if (arg == "--uri" && i + 1 < argc) {
      drag.uri = argv[++i];
    } else if (arg == "--to" && i + 1 < argc) {
      have_target = parse_point(argv[++i], drag.target);
    } else if (arg == "--leave") {
      drag.leave = true;
    } else {
      have_target = false;
      break;
    }
  }
  if (file.empty() == drag.uri.empty() || !have_target) {
    std::fputs("usage: quenlor-drag-source (--file PATH | --uri URI) --to X,Y [--leave]\n", stderr);
    return 2;
  }
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("no X display\n", stderr);
    return 2;
  }
  if (!file.empty()) {
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri) {
      std::fputs("the file must be given by an absolute path\n", stderr);
      return 2;
    }
    drag.uri = uri;
    g_free(uri);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), kSourceSize, kSourceSize);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  drag.source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(drag.source), gtk_label_new("file"));
  gtk_container_add(GTK_CONTAINER(window), drag.source);
  gtk_drag_source_set(drag.source, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(drag.source);
  g_signal_connect(drag.source, "drag-data-get", G_CALLBACK(on_data_get), &drag);
  g_signal_connect(drag.source, "drag-failed", G_CALLBACK(on_drag_failed), &drag);
  g_signal_connect(drag.source, "drag-end", G_CALLBACK(on_drag_end), &drag);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), &drag);
  g_timeout_add(15000, give_up, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return drag.status;
}
