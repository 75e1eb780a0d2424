#pragma once
// One owner type for every C handle the program holds (GLib, WebKit, libcurl, OpenSSL, libzip,
// Win32): a unique_ptr whose deleter is the handle's own release function, so nothing frees a
// handle by hand and nothing can free one twice. unique_ptr never passes a null handle to its
// deleter, which lets functions that reject null (CloseHandle, curl_easy_cleanup) be used as-is.

#include <memory>

namespace quenlor::util {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

}  // namespace quenlor::util
