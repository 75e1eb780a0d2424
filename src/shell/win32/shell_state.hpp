#pragma once
// The WebView2 backend's state, owned by the UI (main) thread: the shell core, the web-view
// environment and the windows by label.

#include "shell/core/shell_core.hpp"
#include "shell/core/window_operations.hpp"
#include "shell/core/window_placement.hpp"
#include "shell/core/window_registry.hpp"
#include "shell/win32/com.hpp"
#include "shell/win32/loader.hpp"
#include "site/resolver.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenlor::shell::win32 {

// The private schemes in their Windows form: http://<scheme>.localhost/…
inline constexpr std::string_view kSiteOrigin = "http://quenlor.localhost";
inline constexpr std::string_view kBridgeBase = "http://quenlor-ipc.localhost/";

struct Window {
  std::string label;
  std::string url;                // where its web view opens: the start address, or the page shown before a crash
  std::string committed_address;  // of the document last committed; empty before the first
  std::uint64_t document = 0;     // the number of that document, unique in the run (0: none yet)
  std::uint64_t environment = 0;  // the number of the environment its web view came from
  bool loaded = false;            // the first document has finished loading
  bool hidden = false;            // the web view is hidden while the window is minimised
  HWND hwnd = nullptr;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  std::vector<std::string> pending_scripts;  // asked for before the first document was there
  bool remember_placement = false;           // its placement is kept between runs
  UINT dpi = 0;  // the scaling its frame is sized for: its monitor's when made, then each WM_DPICHANGED's
};

// A bridge request whose answer comes later: the event's arguments and deferral stay here, on
// the UI thread, and only the request's number travels with the command to other threads.
struct PendingRequest {
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
  ComPtr<ICoreWebView2Deferral> deferral;
  std::string allow_origin;
};

class ShellState {
 public:
  std::optional<ShellCore> core;  // made when run() starts
  Loader loader;
  ComPtr<ICoreWebView2Environment> environment;
  std::uint64_t environment_number = 0;  // environments made so far (a new one after a browser crash)
  WindowRegistry<Window> windows;
  DWORD main_thread = 0;
  HWND message_window = nullptr;  // receives posted tasks
  std::wstring data_folder;       // the user's data folder of the program (%LOCALAPPDATA%\<identifier>)
  bool ending = false;            // the clean-up step runs: closing windows no longer ends the loop
  std::map<std::uint64_t, PendingRequest> pending_requests;
  std::uint64_t next_request = 0;
  std::uint64_t documents = 0;  // documents committed in every window so far

  Window* find(HWND hwnd);
  Window* find(ICoreWebView2* view);

  // Creates the native window and starts making its web view; `done` runs once it exists or
  // could not be made (main thread).
  void create_window(const WindowOptions& options, std::function<void(Result<void>)> done);

  // Evaluates `script` in the window's current document, or in its first one when that has not
  // finished loading yet; a failure is dropped.
  void evaluate(Window& window, std::string script);
  void forget(HWND hwnd);
};

// The process's one shell (the message loop is per thread, and there is one UI thread).
ShellState& state();
AppPtr make_app_handle();

// Makes the web-view environment over the user data folder into `environment`, trying again for
// a few seconds; then `made`, or `failed` with the last error (main thread).
void create_environment(std::function<void()> made, std::function<void(HRESULT)> failed);

// The window classes and the task window (once, before the first window).
Result<void> register_window_classes();
// Runs `task` on the main thread through the task window; false when the loop is gone.
bool post_task(std::function<void()> task);

// The web view of a window: settings, document scripts, hooks, the private schemes; navigates.
void attach_web_view(Window& window, std::function<void(Result<void>)> done);

// Recovers the window's web view when one of its processes fails: reloads, or makes it anew
// (process_failure.cpp).
void watch_process_failures(Window& window);

// Hands the keyboard focus to the window's web view, so that keys reach the page.
void give_focus_to_web_view(Window& window);

// A message of the web view's channel (window.chrome.webview.postMessage) from `view`.
void on_channel_message(ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args);

// Answers one intercepted request of the site scheme (resources.cpp) or the bridge scheme
// (bridge_transport.cpp).
void on_resource_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args);
void on_bridge_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args,
                       ICoreWebView2WebResourceRequest* request, const std::string& uri);

// Answers an intercepted request with a status, headers and a body.
void respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status, const std::vector<site::HttpHeader>& headers,
             const site::Bytes& body);

// The pages' alerts and confirmations shown as the program's own dialogs, not the engine's.
void use_own_script_dialogs(Window& window, ICoreWebView2Settings& settings);

// The window's frame and the web view's scroll bars dark or light, following the site's theme.
void apply_window_theme(Window& window, bool dark);

// A remembered window's frame from the last run, fitted to its screen; none on a first start.
std::optional<WindowPlacement> saved_placement(const Window& window);
// Writes the window's placement for the next run (when it closes): Windows keeps the restored
// frame and the maximised state of every window itself.
void save_placement(const Window& window);

// What the window state operations read of `window`.
std::unique_ptr<WindowProbe> probe_window(Window& window);

}  // namespace quenlor::shell::win32
