// The scripted session: the steps of QUENLOR_WEBVIEW2_SESSION, separated by ";", played on the
// UI thread once window "main" has shown its first page. Each step is logged before it runs.
//   get PATH                       the page asks the site origin for PATH
//   page URL                       the web view commits a document at URL (a followed link)
//   invoke CMD ARGS                a bridge request from the current document, with its Origin
//   invoke-without-origin CMD ARGS the same request without an Origin header
//   invoke-without-body CMD ARGS   the same request with its Origin, its Content-Type and the
//                                  Content-Length of ARGS, but no body (as WebView2 may hand one)
//   message CMD ARGS               a channel message with the run's token, from the current document
//   message-without-token CMD ARGS the same without the token
//   message-then-page CMD ARGS URL a channel message, and at once a new document at URL: the page
//                                  navigated before its answer came
//   crash KIND                     a process fails (process_failure.cpp: browser-exited, render-exited,
//                                  render-unresponsive, frame-render-exited, gpu-exited)
//   wait MS                        lets MS milliseconds pass
//   new-window URL                 the page asks for a new window
//   settle                         waits until every deferred request and dialog has been answered
//   alert TEXT, confirm TEXT       the page shows an alert or asks for a confirmation
//   confirm-cancelled TEXT         a confirmation the reader answers with Cancel
//   focus-elsewhere, focus-back    another window takes the focus; the reader's takes it back
//   move DX DY                     the reader's window moves
//   resize WIDTH HEIGHT            the reader's window takes that outer size
//   maximize                       the reader's window is maximised
//   dpi-change DPI                 the reader's window reaches a monitor at DPI (WM_DPICHANGED, with
//                                  its size scaled from the scaling it had)
//   minimize, restore              the reader's window is minimised and restored
//   geometry                       logs the window, its monitor's work area, DPI and state
//   close                          closes every window of the reader
#include "double.hpp"

#include <cstdlib>
#include <sstream>
#include <utility>

namespace webview2_double {
namespace {

std::vector<std::string> steps;
std::size_t next_step = 0;
int settle_ticks = 0;
HWND other_window = nullptr;

std::string origin_of(const std::wstring& uri) {
  const std::string text = utf8(uri.c_str());
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return "null";
  return text.substr(0, text.find('/', scheme_end + 3));
}

enum class Body { sent, lost };

void invoke(View& view, const std::string& command, const std::string& args, bool with_origin, Body body) {
  const std::string document = origin_of(view.source);
  if (document == "http://quenlor.localhost" && !site_policy_allows_connect("http://quenlor-ipc.localhost", document)) {
    note("invoke %s refused by the document's policy: no request made", command.c_str());
    return;
  }
  PageRequest request;
  request.uri = L"http://quenlor-ipc.localhost/" + wide(command);
  request.method = L"POST";
  if (body == Body::sent) request.body = args;
  request.headers.emplace_back(L"Content-Type", L"text/plain");
  if (body == Body::lost) request.headers.emplace_back(L"Content-Length", wide(std::to_string(args.size())));
  if (with_origin) request.headers.emplace_back(L"Origin", wide(origin_of(view.source)));
  raise_resource_request(view, request);
}

// Each message's number is logged, so that a case can look for the answer to it.
void message(View& view, const std::string& command, const std::string& args, bool with_token) {
  static int next_id = 0;
  const std::string body = "{\"cmd\":\"" + command + "\",\"args\":" + args + "}";
  note("channel message id=%d", ++next_id);
  raise_web_message(view, wide(std::to_string(next_id) + " " + (with_token ? view.channel_token : "") + body));
}

void log_geometry() {
  HWND hwnd = main_window();
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  note("geometry window=%ld,%ld,%ld,%ld work=%ld,%ld,%ld,%ld dpi=%u maximized=%d", outer.left, outer.top, outer.right,
       outer.bottom, work.left, work.top, work.right, work.bottom, GetDpiForWindow(hwnd), IsZoomed(hwnd) ? 1 : 0);
}

void focus_elsewhere() {
  if (!other_window) {
    other_window = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ShowWindow(other_window, SW_SHOW);
  SetForegroundWindow(other_window);
  SetActiveWindow(other_window);
  SetFocus(other_window);
}

void focus_back() {
  SetForegroundWindow(main_window());
  SetActiveWindow(main_window());
}

void move_by(int dx, int dy) {
  RECT outer{};
  GetWindowRect(main_window(), &outer);
  SetWindowPos(main_window(), nullptr, outer.left + dx, outer.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The scaling the window was last told of (its own until a dpi-change step).
UINT window_dpi = 0;

void dpi_change(UINT dpi) {
  if (!window_dpi) window_dpi = GetDpiForWindow(main_window());
  RECT outer{};
  GetWindowRect(main_window(), &outer);
  const auto scaled = [&](LONG length) {
    return static_cast<LONG>(MulDiv(length, static_cast<int>(dpi), static_cast<int>(window_dpi)));
  };
  RECT suggested{outer.left, outer.top, outer.left + scaled(outer.right - outer.left),
                 outer.top + scaled(outer.bottom - outer.top)};
  window_dpi = dpi;
  SendMessageW(main_window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void close_all() {
  for (View* view : views())
    if (!view->closed && IsWindow(view->parent)) PostMessageW(view->parent, WM_CLOSE, 0, 0);
}

// Runs one step; false when the step waits and must be looked at again.
bool run(const std::string& step) {
  std::istringstream words(step);
  std::string verb;
  std::string first;
  std::string second;
  std::string third;
  words >> verb >> first >> second >> third;
  if (verb == "settle") {
    const int open = unfinished_requests() + unanswered_dialogs();
    if (open > 0 && ++settle_ticks < 400) return false;
    if (open > 0) note("settle: %d requests or dialogs never answered", open);
    settle_ticks = 0;
    return true;
  }
  if (verb == "wait") {
    if (settle_ticks == 0) note("step %s", step.c_str());
    if (++settle_ticks * 50 < std::atoi(first.c_str())) return false;
    settle_ticks = 0;
    return true;
  }
  note("step %s", step.c_str());
  const std::string args = second.empty() ? "{}" : second;
  // The steps of a page need the web view window "main" shows (none while it is made anew).
  View* view = main_view();
  const bool page_step = verb == "get" || verb == "page" || verb.starts_with("invoke") || verb.starts_with("message") ||
                         verb == "new-window" || verb == "alert" || verb.starts_with("confirm") || verb == "crash";
  if (page_step && !view) {
    note("no web view for the step");
    return true;
  }
  if (verb == "get") {
    PageRequest request;
    request.uri = L"http://quenlor.localhost" + wide(first);
    raise_resource_request(*view, request);
  } else if (verb == "page") {
    commit_document(*view, wide(first));
  } else if (verb == "invoke" || verb == "invoke-without-origin" || verb == "invoke-without-body") {
    invoke(*view, first, args, verb != "invoke-without-origin",
           verb == "invoke-without-body" ? Body::lost : Body::sent);
  } else if (verb == "message" || verb == "message-without-token") {
    message(*view, first, args, verb == "message");
  } else if (verb == "message-then-page") {
    message(*view, first, args, true);
    commit_document(*view, wide(third));
  } else if (verb == "crash") {
    raise_process_failure(first);
  } else if (verb == "new-window") {
    raise_new_window(*view, wide(first));
  } else if (verb == "focus-elsewhere") {
    focus_elsewhere();
  } else if (verb == "focus-back") {
    focus_back();
  } else if (verb == "move") {
    move_by(std::atoi(first.c_str()), std::atoi(second.c_str()));
  } else if (verb == "alert" || verb == "confirm" || verb == "confirm-cancelled") {
    if (verb == "confirm-cancelled") cancel_next_dialog();
    raise_script_dialog(*view, verb != "alert", wide(step.substr(step.find(' ') + 1)));
  } else if (verb == "resize") {
    SetWindowPos(main_window(), nullptr, 0, 0, std::atoi(first.c_str()), std::atoi(second.c_str()),
                 SWP_NOMOVE | SWP_NOZORDER);
  } else if (verb == "dpi-change") {
    dpi_change(static_cast<UINT>(std::atoi(first.c_str())));
  } else if (verb == "maximize") {
    ShowWindow(main_window(), SW_MAXIMIZE);
  } else if (verb == "minimize") {
    ShowWindow(main_window(), SW_MINIMIZE);
  } else if (verb == "restore") {
    ShowWindow(main_window(), SW_RESTORE);
  } else if (verb == "geometry") {
    log_geometry();
  } else if (verb == "close") {
    close_all();
  } else {
    note("unknown step %s", step.c_str());
  }
  return true;
}

// The session runs while window "main" is open: closing is its last step.
void play() {
  if (next_step >= steps.size() || !IsWindow(main_window())) return;
  if (run(steps[next_step])) ++next_step;
  post(play, 50);
}

}  // namespace

void start_session() {
  static bool started = false;  // once: a web view made anew navigates again
  if (std::exchange(started, true)) return;
  const char* text = std::getenv("QUENLOR_WEBVIEW2_SESSION");
  std::string all = text ? text : "";
  std::size_t start = 0;
  while (start <= all.size()) {
    const auto end = all.find(';', start);
    std::string step = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    step.erase(0, step.find_first_not_of(" \t\r\n"));
    if (!step.empty()) steps.push_back(step);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  note("session of %zu steps", steps.size());
  post(play, 50);
}

}  // namespace webview2_double
