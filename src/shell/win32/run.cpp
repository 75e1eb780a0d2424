// The WebView2 backend's start: the runtime check, COM, the web-view environment with its user
// data folder, the shell core, the configured windows, the set-up hook, and the message loop.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"
#include "shell/win32/start_failure.hpp"

#include <shlobj.h>

#include <cstdio>

namespace quenlor::shell {

namespace win32 {
namespace {

void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  state().core->app()->exit(101);
}

void create_start_windows(std::shared_ptr<const std::vector<WindowOptions>> windows, std::size_t next);

void environment_failed(HRESULT result) {
  auto& shell = state();
  const int status = refuse_start(
      shell.core->context().package.name,
      "cannot create the WebView2 environment: " + platform::win32::error_text(static_cast<unsigned long>(result)) +
          "; if this persists, install the Microsoft Edge WebView2 Runtime from " + kRuntimeDownload +
          " and start the reader again");
  shell.core->app()->exit(status);
}

BackendFacts webview2_facts() {
  BackendFacts facts;
  facts.site_origin = std::string(kSiteOrigin);
  facts.bridge_base = std::string(kBridgeBase);
  // The message channel is the web view's own (window.chrome.webview): no handler name.
  facts.platform.os_platform = "windows";
  facts.platform.os_family = "windows";
  facts.platform.os_eol = "\r\n";
  facts.platform.path_sep = "\\";
  facts.platform.path_delimiter = ";";
  return facts;
}

// The web view's data (local storage above all) outlasts the run, in the user's local
// application data folder under the application's identifier.
Result<std::wstring> user_data_folder(const std::string& identifier) {
  const auto base = platform::win32::co_task_text(
      [](wchar_t** out) { return SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, out); });
  if (!base) return Failure{"cannot find the local application data folder"};
  return std::wstring(base.get()) + L"\\" + platform::win32::widen(identifier);
}

// Creates the configured windows one after another (each web view is made asynchronously),
// then calls the set-up hook: the work done once per start, reached from run() alone. A web
// view made anew after a crash (process_failure.cpp) goes through attach_web_view and never
// comes here.
void create_start_windows(std::shared_ptr<const std::vector<WindowOptions>> windows, std::size_t next) {
  auto& shell = state();
  if (next == windows->size()) {
    if (const auto done = shell.core->set_up(); !done.ok()) fatal("Failed to setup app: " + done.error().message);
    if (shell.windows.empty()) PostQuitMessage(0);
    return;
  }
  shell.create_window((*windows)[next], [windows, next](Result<void> done) {
    if (!done.ok()) return fatal("Failed to setup app: " + done.error().message);
    create_start_windows(windows, next + 1);
  });
}

}  // namespace
}  // namespace win32

int run(Application application) {
  using namespace win32;
  auto& shell = state();
  shell.main_thread = GetCurrentThreadId();

  const std::string title = application.context.package.name;
  auto loader = load_webview2();
  if (!loader.ok()) return refuse_start(title, loader.error().message);
  shell.loader = loader.value();
  if (!application.context.site) return refuse_start(title, "no site store");
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
    return refuse_start(title, "cannot initialise COM");
  }
  if (const auto done = register_window_classes(); !done.ok()) return refuse_start(title, done.error().message);
  const auto folder = user_data_folder(application.context.config.identity.identifier);
  if (!folder.ok()) return refuse_start(title, folder.error().message);
  shell.core.emplace(std::move(application), make_app_handle(), webview2_facts());

  shell.data_folder = folder.value();
  create_environment(
      [] {
        create_start_windows(std::make_shared<const std::vector<WindowOptions>>(state().core->start_windows()), 0);
      },
      environment_failed);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace quenlor::shell
