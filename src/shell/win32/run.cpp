// The WebView2 shell's start: the runtime check, COM, the web-view environment with its user
// data folder, the configured windows, the set-up hook, and the message loop.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

#include <shlobj.h>

#include <cstdio>

namespace quenlor::shell {

namespace win32 {
namespace {

using EnvironmentCreated = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                   IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                   ICoreWebView2Environment*>;

void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  state().app->exit(101);
}

// The web view's data (local storage above all) outlasts the run, in the user's local
// application data folder under the application's identifier.
Outcome<std::wstring> user_data_folder(const std::string& identifier) {
  CoTaskText base;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base.text)) || !base.text) {
    return Failure{"cannot find the local application data folder"};
  }
  return std::wstring(base.text) + L"\\" + platform::win32::widen(identifier);
}

WindowOptions options_of(const config::WindowConfig& window) {
  WindowOptions options;
  options.label = window.label;
  // The root of the site origin; the configured start page is what the site answers there.
  options.url = std::string(kStartAddress);
  options.title = window.title;
  options.width = window.width;
  options.height = window.height;
  options.center = window.center;
  options.resizable = window.resizable;
  options.maximized = window.maximized;
  options.visible = window.visible;
  return options;
}

// Creates the configured windows one after another, then calls the set-up hook.
void create_configured_windows(std::size_t next) {
  auto& shell = state();
  const auto& windows = shell.context.config.windows;
  while (next < windows.size() && !windows[next].create_at_start) ++next;
  if (next == windows.size()) {
    if (shell.builder.setup) {
      if (const auto done = shell.builder.setup(shell.app); !succeeded(done)) {
        fatal("Failed to setup app: " + std::get<Failure>(done).message);
      }
    }
    if (shell.windows.empty()) PostQuitMessage(0);
    return;
  }
  shell.create_window(options_of(windows[next]), [next](Done done) {
    if (!succeeded(done)) return fatal("Failed to setup app: " + std::get<Failure>(done).message);
    create_configured_windows(next + 1);
  });
}

}  // namespace
}  // namespace win32

int run(Builder builder, AppContext context) {
  using namespace win32;
  auto& shell = state();
  shell.main_thread = GetCurrentThreadId();
  shell.app = make_app_handle();
  shell.context = std::move(context);
  shell.builder = std::move(builder);

  auto loader = load_webview2();
  if (const auto* failure = std::get_if<Failure>(&loader)) {
    std::fprintf(stderr, "error while running application: %s\n", failure->message.c_str());
    return 101;
  }
  shell.loader = std::get<Loader>(loader);
  if (!shell.context.site) {
    std::fprintf(stderr, "error while running application: no site store\n");
    return 101;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::fprintf(stderr, "error while running application: cannot initialise COM\n");
    return 101;
  }
  for (const auto& extension : shell.builder.extensions) {
    if (!extension.init) continue;
    if (const auto done = extension.init(shell.context); !succeeded(done)) {
      std::fprintf(stderr, "error while running application: %s\n", std::get<Failure>(done).message.c_str());
      return 101;
    }
  }
  if (const auto done = register_window_classes(); !succeeded(done)) {
    std::fprintf(stderr, "error while running application: %s\n", std::get<Failure>(done).message.c_str());
    return 101;
  }
  const auto folder = user_data_folder(shell.context.config.identity.identifier);
  if (const auto* failure = std::get_if<Failure>(&folder)) {
    std::fprintf(stderr, "error while running application: %s\n", failure->message.c_str());
    return 101;
  }
  shell.router.emplace(
      shell.context.grants,
      [](bridge::Invocation& invocation) {
        auto& current = state();
        return current.builder.commands && current.builder.commands(invocation, current.app);
      },
      answer_operation);

  const HRESULT started = with_handler<EnvironmentCreated>(
      [](HRESULT result, ICoreWebView2Environment* environment) {
        if (FAILED(result) || !environment) {
          fatal("error while running application: cannot create the WebView2 environment: " +
                platform::win32::error_text(static_cast<unsigned long>(result)));
          return S_OK;
        }
        state().environment = ComPtr<ICoreWebView2Environment>::retain(environment);
        create_configured_windows(0);
        return S_OK;
      },
      [&](auto* handler) {
        return shell.loader.create_environment(nullptr, std::get<std::wstring>(folder).c_str(), nullptr, handler);
      });
  if (FAILED(started)) {
    std::fprintf(stderr, "error while running application: cannot create the WebView2 environment: %s\n",
                 platform::win32::error_text(static_cast<unsigned long>(started)).c_str());
    return 101;
  }

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return shell.exit_status;
}

}  // namespace quenlor::shell
