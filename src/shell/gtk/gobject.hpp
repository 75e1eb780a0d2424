#pragma once
// Owners for the GLib, GObject and WebKit handles the backend keeps (see util/owned.hpp).

#include <glib-object.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "util/owned.hpp"

namespace quenlor::shell::gtk {

using util::Owned;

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
