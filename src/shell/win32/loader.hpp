#pragma once
// The WebView2 loader (WebView2Loader.dll beside the program), loaded at run time so that a
// machine without it, or without the WebView2 Runtime, gets a clear message instead of a
// system error dialog.

#include "util/result.hpp"

#include <windows.h>
#include <objidl.h>
#include <WebView2.h>

namespace quenlor::shell::win32 {

struct Loader {
  decltype(&CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
  decltype(&GetAvailableCoreWebView2BrowserVersionString) runtime_version = nullptr;
};

// Where the WebView2 Runtime is downloaded, for the messages that ask the user to install it.
inline constexpr const char* kRuntimeDownload = "https://go.microsoft.com/fwlink/p/?LinkId=2124703";

// The loader's entry points once the system-wide WebView2 Runtime is known to be installed; a
// failure text naming what is missing otherwise.
Result<Loader> load_webview2();

}  // namespace quenlor::shell::win32
