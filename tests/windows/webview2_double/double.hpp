#pragma once
// What the stand-in's parts share: the web views it made, the tasks it runs on the UI thread,
// and the scripted session that plays a page's part.
#include "com_object.hpp"

#include <functional>
#include <string>

namespace webview2_double {

struct View;

struct Controller : Object {
  View* view = nullptr;  // owned: one reference
  HWND parent = nullptr;
  RECT bounds{};
  BOOL visible = TRUE;
};

struct View : Object {
  Controller* controller = nullptr;  // not owned
  HWND parent = nullptr;
  std::wstring source;
  std::string channel_token;          // read from the document scripts the program registered
  std::vector<std::wstring> filters;  // the address prefixes the program intercepts
  bool closed = false;
  int navigations = 0;
  Handlers<ICoreWebView2WebResourceRequestedEventHandler> resource_requested;
  Handlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested;
  Handlers<ICoreWebView2WindowCloseRequestedEventHandler> close_requested;
  Handlers<ICoreWebView2SourceChangedEventHandler> source_changed;
  Handlers<ICoreWebView2ContentLoadingEventHandler> content_loading;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> message_received;
  Handlers<ICoreWebView2ScriptDialogOpeningEventHandler> script_dialog_opening;
  Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed;
};

// Runs `task` later on the UI thread, after `delay_ms`, from the program's own message loop.
void post(std::function<void()> task, UINT delay_ms = 0);

// The web views in the order they were made (the first is window "main"'s).
std::vector<View*>& views();
Controller* make_controller(HWND parent);
// Window "main" (the window of the first web view) and its web view that is not closed, if any.
HWND main_window();
View* main_view();

// The browser process's ends so far: an environment made before the last one can make no web view.
int& browser_process_ends();
// A process failure the runtime reports (QUENLOR_WEBVIEW2_SESSION's crash step): "browser-exited",
// "render-exited", "render-unresponsive", "frame-render-exited" or "gpu-exited".
void raise_process_failure(const std::string& kind);

// A web resource request as the web view raises it; logs the answer once the program gives it
// (at once, or when it completes the deferral it took). Returns the request's number.
struct PageRequest {
  std::wstring uri;
  std::wstring method = L"GET";
  std::string body;
  std::vector<std::pair<std::wstring, std::wstring>> headers;
};
int raise_resource_request(View& view, const PageRequest& request);
int unfinished_requests();

// Makes the response the environment hands out (CreateWebResourceResponse).
HRESULT make_response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                      ICoreWebView2WebResourceResponse** out);

// The document `uri` committed in `view`: Source, SourceChanged, ContentLoading, NavigationCompleted.
void commit_document(View& view, const std::wstring& uri);
// A message posted by the document the view shows (window.chrome.webview.postMessage).
void raise_web_message(View& view, const std::wstring& text);
void raise_new_window(View& view, const std::wstring& uri);

// A page's alert (or confirmation) with `message`; the dialogs whose answer the page still awaits.
void raise_script_dialog(View& view, bool confirm, const std::wstring& message);
int unanswered_dialogs();

// Reads every dialog the program shows into the log (title, text, buttons) and presses its OK
// button (Cancel on the next one after cancel_next_dialog()), so that no case waits for a person.
void watch_for_dialog();
void cancel_next_dialog();

// The policy an answer carried (logged; a page's becomes the site documents' policy), and
// whether the site documents may fetch from `origin` under it (policy.cpp).
void note_policy(int request, const std::string& policy, bool page);
bool site_policy_allows_connect(const std::string& origin, const std::string& self);

// The scripted session (QUENLOR_WEBVIEW2_SESSION), started once the first page has loaded.
void start_session();

}  // namespace webview2_double
