// A window whose web view's processes failed, recovered as WebView2's guide to process events
// recommends: the page is reloaded when the main frame's render process has ended or stopped
// answering (WebView2 starts a new one on an error page), and the web view is made anew when the
// browser process has ended (every web view of the environment is closed then, and the
// environment's browser process is gone with it, so a new environment is made first). The other
// processes (a frame's renderer, the GPU, helpers) are started again by WebView2 itself.
//
// A failure that comes back right after each recovery is not recovered from for ever: the third
// failure of a window within a minute ends the tries (two recoveries in a row may meet a runtime
// that is being updated under the reader; a third means the page or the runtime cannot run), and
// the reader's own message says so before the window closes.
//
// Making a web view anew goes through attach_web_view alone: the start's once-only work (the
// set-up hook with the startup update check) is reached from run() only and never again.
#include "platform/win32/utf16.hpp"
#include "shell/core/failure_bound.hpp"
#include "shell/win32/shell_state.hpp"
#include "util/user_texts.hpp"

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quenlor::shell::win32 {
namespace {

using ProcessFailed = Handler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
                              ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;

constexpr std::size_t kFailureLimit = 3;
constexpr auto kFailureSpan = std::chrono::minutes(1);

enum class Recovery { none, reload, make_anew };

Recovery recovery_for(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return Recovery::make_anew;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return Recovery::reload;
    default:
      return Recovery::none;
  }
}

const char* recovery_name(Recovery recovery) { return recovery == Recovery::reload ? "reloading" : "making it anew"; }

// Each open window's failures, by label (UI thread).
struct WindowFailures {
  FailureBound bound{kFailureLimit, kFailureSpan};
  bool given_up = false;
};
std::map<std::string, WindowFailures> failures;

// Whether a new environment is being made, and the windows waiting for it.
bool making_environment = false;
std::vector<std::string> waiting_for_environment;

// The reader's message, then the window closes (the reader ends with its last window), and what
// was kept of its failures goes with it.
void give_up(const std::string& label, const std::string& reason) {
  Window* window = state().windows.find(label);
  if (!window || state().ending || std::exchange(failures[label].given_up, true)) return;
  std::fprintf(stderr, "the web view of window `%s` keeps failing (%s): giving up\n", label.c_str(), reason.c_str());
  std::fflush(stderr);
  HWND hwnd = window->hwnd;
  MessageBoxW(hwnd, platform::win32::widen(texts::kWebViewKeepsFailing).c_str(),
              platform::win32::widen(state().core->context().package.name).c_str(), MB_OK | MB_ICONERROR);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  failures.erase(label);
}

void attach_anew(const std::string& label) {
  Window* window = state().windows.find(label);
  if (!window || state().ending) return;
  attach_web_view(*window, [label](Result<void> done) {
    if (!done.ok()) give_up(label, done.error().message);
  });
}

// The window's web view is gone: a new one opens at the site page it showed (or at its start
// address), from a new environment unless one has been made since its web view was.
void make_anew(Window& window) {
  const std::string label = window.label;
  if (state().core->is_site_address(window.committed_address)) window.url = window.committed_address;
  if (window.controller) window.controller->Close();
  window.controller = {};
  window.view = {};
  window.loaded = false;
  window.committed_address.clear();
  window.document = 0;
  // Its browser process was that of an environment made before the present one: that one serves.
  if (window.environment < state().environment_number && !making_environment) return attach_anew(label);
  waiting_for_environment.push_back(label);
  if (making_environment) return;
  // The old environment stays until the new one replaces it: a window asked for meanwhile fails
  // to be made (and says so) instead of finding none.
  making_environment = true;
  create_environment(
      [] {
        making_environment = false;
        for (const auto& waiting : std::exchange(waiting_for_environment, {}))
          attach_anew(waiting);
      },
      [](HRESULT result) {
        making_environment = false;
        const std::string reason = "cannot create the WebView2 environment: " +
                                   platform::win32::error_text(static_cast<unsigned long>(result));
        for (const auto& waiting : std::exchange(waiting_for_environment, {}))
          give_up(waiting, reason);
      });
}

void recover(const std::string& label, Recovery recovery) {
  Window* window = state().windows.find(label);
  if (!window || state().ending || failures[label].given_up) return;
  if (!failures[label].bound.record(FailureBound::Clock::now())) return give_up(label, "too many failures in a row");
  std::fprintf(stderr, "the web view of window `%s` lost a process: %s\n", label.c_str(), recovery_name(recovery));
  std::fflush(stderr);
  if (recovery == Recovery::reload) {
    if (window->view) window->view->Reload();
    return;
  }
  make_anew(*window);
}

}  // namespace

void watch_process_failures(Window& window) {
  EventRegistrationToken token{};
  with_handler<ProcessFailed>(
      [](ICoreWebView2* view, ICoreWebView2ProcessFailedEventArgs* args) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        if (!args || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        const Recovery recovery = recovery_for(kind);
        const Window* failed = state().find(view);
        if (recovery == Recovery::none || !failed || failures[failed->label].given_up) return S_OK;
        // After the event: the recovery may release the web view that raises it.
        post_task([label = failed->label, recovery] { recover(label, recovery); });
        return S_OK;
      },
      [&](auto* handler) { return window.view->add_ProcessFailed(handler, &token); });
}

}  // namespace quenlor::shell::win32
