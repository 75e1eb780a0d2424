// The WebView2 backend's start: the runtime check, COM, the web-view environment with its user
// data folder, the shell core, the configured windows, the set-up hook, and the message loop.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

#include <shlobj.h>

#include <cstdio>

namespace quenlor::shell {

namespace win32 {
namespace {

using EnvironmentCreated =
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;

void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  state().core->app()->exit(101);
}

int refuse_start(const std::string& message) {
  std::fprintf(stderr, "error while running application: %s\n", message.c_str());
  std::fflush(nullptr);
  return 101;
}

BackendFacts webview2_facts() {
  BackendFacts facts;
  facts.site_origin = std::string(kSiteOrigin);
  facts.bridge_base = std::string(kBridgeBase);
  // No script message channel: pages reach the shell through the bridge scheme only.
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
  CoTaskText base;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base.text)) || !base.text) {
    return Failure{"cannot find the local application data folder"};
  }
  return std::wstring(base.text) + L"\\" + platform::win32::widen(identifier);
}

// Creates the configured windows one after another (each web view is made asynchronously),
// then calls the set-up hook.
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

  auto loader = load_webview2();
  if (!loader.ok()) return refuse_start(loader.error().message);
  shell.loader = loader.value();
  if (!application.context.site) return refuse_start("no site store");
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return refuse_start("cannot initialise COM");
  if (const auto done = register_window_classes(); !done.ok()) return refuse_start(done.error().message);
  const auto folder = user_data_folder(application.context.config.identity.identifier);
  if (!folder.ok()) return refuse_start(folder.error().message);
  shell.core.emplace(std::move(application), make_app_handle(), webview2_facts());

  const HRESULT started = with_handler<EnvironmentCreated>(
      [](HRESULT result, ICoreWebView2Environment* environment) {
        if (FAILED(result) || !environment) {
          fatal("error while running application: cannot create the WebView2 environment: " +
                platform::win32::error_text(static_cast<unsigned long>(result)));
          return S_OK;
        }
        state().environment = ComPtr<ICoreWebView2Environment>::retain(environment);
        create_start_windows(std::make_shared<const std::vector<WindowOptions>>(state().core->start_windows()), 0);
        return S_OK;
      },
      [&](auto* handler) {
        return shell.loader.create_environment(nullptr, folder.value().c_str(), nullptr, handler);
      });
  if (FAILED(started)) {
    return refuse_start("cannot create the WebView2 environment: " +
                        platform::win32::error_text(static_cast<unsigned long>(started)));
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace quenlor::shell
