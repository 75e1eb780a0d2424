#include "shell/win32/loader.hpp"

#include "platform/win32/utf16.hpp"
#include "shell/win32/com.hpp"
#include "util/user_texts.hpp"

namespace quenlor::shell::win32 {

Result<Loader> load_webview2() {
  // Beside the program only: never a same-named DLL from the working folder or the PATH.
  HMODULE module = LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
  if (!module) {
    return Failure{"cannot load WebView2Loader.dll from the program's folder: " +
                   platform::win32::error_text(GetLastError())};
  }
  Loader loader;
  loader.create_environment = reinterpret_cast<decltype(loader.create_environment)>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  loader.runtime_version = reinterpret_cast<decltype(loader.runtime_version)>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!loader.create_environment || !loader.runtime_version) {
    return Failure{"WebView2Loader.dll lacks the functions the reader needs"};
  }
  // The system-wide runtime (the configuration's runtime mode): no private runtime folder.
  if (!platform::win32::co_task_text([&loader](wchar_t** out) { return loader.runtime_version(nullptr, out); })) {
    const std::string address(kRuntimeDownload);
    return Failure{std::string(texts::kRuntimeMissingChinese) + "\n" + address + "\n\n" +
                   std::string(texts::kRuntimeMissingEnglish) + "\n" + address};
  }
  return loader;
}

}  // namespace quenlor::shell::win32
