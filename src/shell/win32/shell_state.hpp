#pragma once
// The WebView2 shell's state, owned by the UI (main) thread: the web-view environment, the
// windows by label and the page bridge's router.

#include "bridge/router.hpp"
#include "shell/shell.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/loader.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenlor::shell::win32 {

// The private schemes in their Windows form: http://<scheme>.localhost/…
inline constexpr std::wstring_view kSiteFilter = L"http://quenlor.localhost/*";
inline constexpr std::wstring_view kBridgeFilter = L"http://quenlor-ipc.localhost/*";
inline constexpr std::string_view kBridgeBase = "http://quenlor-ipc.localhost/";
inline constexpr std::string_view kStartAddress = "http://quenlor.localhost/";

struct WindowOptions {
  std::string label;
  std::string url;
  std::string title;  // empty: the program's name
  double width = 800;
  double height = 600;
  bool center = false;
  bool resizable = true;
  bool maximized = false;
  bool visible = true;
};

struct Window {
  std::string label;
  std::string url;
  std::string origin;  // of the start address, for Access-Control-Allow-Origin
  HWND hwnd = nullptr;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  std::vector<std::string> pending_scripts;  // asked for before the web view existed
  std::optional<Done> created;               // set once the web view exists or failed
};

class ShellState {
 public:
  AppContext context;
  Builder builder;
  Loader loader;
  std::optional<bridge::Router> router;
  ComPtr<ICoreWebView2Environment> environment;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  AppPtr app;
  DWORD main_thread = 0;
  HWND message_window = nullptr;  // receives posted tasks
  int exit_status = 0;

  Window* find(std::string_view label);
  Window* find(HWND hwnd);
  Window* find(ICoreWebView2* view);

  // Creates the native window and starts making its web view; `done` runs once it exists or
  // could not be made (main thread).
  void create_window(const WindowOptions& options, std::function<void(Done)> done);
  void evaluate(Window& window, std::string script);
  void forget(HWND hwnd);
};

ShellState& state();
AppPtr make_app_handle();

// The window classes and the task window (once, before the first window).
Done register_window_classes();
// Runs `task` on the main thread through the task window; false when the loop is gone.
bool post_task(std::function<void()> task);

// The web view of a window: settings, document scripts, hooks, the private schemes; navigates.
void attach_web_view(Window& window, std::function<void(Done)> done);

// Answers one intercepted request of the private schemes.
void on_resource_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args);

// The origin ("scheme://host[:port]") of an address; "null" when it has none.
std::string origin_of(std::string_view address);

// The origin of an address as the page bridge compares it: the private
// scheme's Windows form given back in its own form (http://quenlor.localhost -> quenlor://localhost).
std::string bridge_origin(std::string_view address);

// Built-in operations granted to the caller (main thread).
void answer_operation(bridge::Invocation invocation);

}  // namespace quenlor::shell::win32
