#include "shell/gtk/icon.hpp"

#include "shell/gtk/gobject.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The PNG files of icons/, linked in by the build (icons_blob.cpp).
extern "C" const std::uint8_t quenlor_icon_32[];
extern "C" const std::uint8_t quenlor_icon_32_end[];
extern "C" const std::uint8_t quenlor_icon_128[];
extern "C" const std::uint8_t quenlor_icon_128_end[];
extern "C" const std::uint8_t quenlor_icon_256[];
extern "C" const std::uint8_t quenlor_icon_256_end[];

namespace quenlor::shell::gtk {

namespace {

GdkPixbuf* decode(const std::uint8_t* begin, const std::uint8_t* end) {
  const GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(begin, static_cast<gssize>(end - begin), nullptr));
  // The icons are built in: a failure would mean no icon, which GTK handles.
  return gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr);
}

}  // namespace

void apply_window_icon(GtkWindow* window) {
  // Decoded once; the list is kept for the program's lifetime and shared by every window.
  static GList* icons = [] {
    GList* list = nullptr;
    for (GdkPixbuf* pixbuf :
         {decode(quenlor_icon_32, quenlor_icon_32_end), decode(quenlor_icon_128, quenlor_icon_128_end),
          decode(quenlor_icon_256, quenlor_icon_256_end)}) {
      if (pixbuf) list = g_list_append(list, pixbuf);
    }
    return list;
  }();
  if (icons) gtk_window_set_icon_list(window, icons);
}

}  // namespace quenlor::shell::gtk
