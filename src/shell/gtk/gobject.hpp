#pragma once
// One owner type for every GLib, GObject and WebKit handle: a unique_ptr whose deleter is the
// handle's own release function, so nothing in the backend frees a handle by hand.

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace quenlor::shell::gtk {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* handle) const {
    if (handle) Release(handle);
  }
};

template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

template <typename T>
using GObjectPtr = Owned<T, g_object_unref>;
using GCharPtr = Owned<gchar, g_free>;
using GStrvPtr = Owned<gchar*, g_strfreev>;
using GErrorPtr = Owned<GError, g_error_free>;
using GBytesPtr = Owned<GBytes, g_bytes_unref>;
using GUserScriptPtr = Owned<WebKitUserScript, webkit_user_script_unref>;
using GScriptReplyPtr = Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// A shared owner of one more reference, for handles that a callback on another thread keeps.
template <typename T>
std::shared_ptr<T> share_ref(T* object) {
  return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), g_object_unref);
}

inline std::string to_string(const gchar* text) { return text ? std::string(text) : std::string(); }

}  // namespace quenlor::shell::gtk
