// The web view of a window: made by the environment for the native window, set up as the
// configuration asks, given the page bridge's document scripts and the private schemes, then
// pointed at its start address.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

namespace quenlor::shell::win32 {
namespace {

using platform::win32::widen;

using ControllerCreated =
    Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
            IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using ResourceRequested =
    Handler<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler,
            ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using NewWindowRequested =
    Handler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler,
            ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using WindowCloseRequested = Handler<ICoreWebView2WindowCloseRequestedEventHandler,
                                     IID_ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>;

using SourceChanged = Handler<ICoreWebView2SourceChangedEventHandler, IID_ICoreWebView2SourceChangedEventHandler,
                              ICoreWebView2*, ICoreWebView2SourceChangedEventArgs*>;
using ContentLoading = Handler<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
                               ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;
using WebMessageReceived =
    Handler<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler,
            ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using ScriptAdded = Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using NavigationCompleted =
    Handler<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler,
            ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;

// What an error page is judged as: no origin, so nothing is granted to it.
constexpr std::string_view kErrorPage = "about:error";

std::string source_of(ICoreWebView2* view) {
  const auto source = platform::win32::co_task_text([view](wchar_t** out) { return view->get_Source(out); });
  return source ? platform::win32::narrow(source.get()) : std::string(kErrorPage);
}

// The web view's Source is the address of the document it has committed (a navigation in
// progress does not change it); it changes with a new document (ContentLoading follows) and
// within one (fragments, history entries of the same origin).
void track_committed_document(Window& window) {
  EventRegistrationToken token{};
  with_handler<SourceChanged>(
      [](ICoreWebView2* view, ICoreWebView2SourceChangedEventArgs*) {
        if (Window* target = state().find(view)) target->committed_address = source_of(view);
        return S_OK;
      },
      [&](auto* handler) { return window.view->add_SourceChanged(handler, &token); });
  with_handler<ContentLoading>(
      [](ICoreWebView2* view, ICoreWebView2ContentLoadingEventArgs* args) {
        Window* target = state().find(view);
        if (!target) return S_OK;
        BOOL error_page = FALSE;
        const bool known = SUCCEEDED(args->get_IsErrorPage(&error_page));
        target->committed_address = known && !error_page ? source_of(view) : std::string(kErrorPage);
        target->document = ++state().documents;  // the channel's answers to the last one are dropped
        return S_OK;
      },
      [&](auto* handler) { return window.view->add_ContentLoading(handler, &token); });
  // The scripts asked for before the first document was there run once it has loaded.
  with_handler<NavigationCompleted>(
      [](ICoreWebView2* view, ICoreWebView2NavigationCompletedEventArgs*) {
        Window* target = state().find(view);
        if (!target || target->loaded) return S_OK;
        target->loaded = true;
        for (auto& script : std::exchange(target->pending_scripts, {}))
          state().evaluate(*target, std::move(script));
        return S_OK;
      },
      [&](auto* handler) { return window.view->add_NavigationCompleted(handler, &token); });
}

Result<void> configure(Window& window) {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(window.view->get_Settings(settings.put())) || !settings) return Failure{"the web view has no settings"};
  settings->put_IsScriptEnabled(TRUE);
  settings->put_IsStatusBarEnabled(FALSE);    // no link address at the bottom on hover
  settings->put_IsZoomControlEnabled(FALSE);  // neither Ctrl+wheel nor the zoom keys
  settings->put_AreDevToolsEnabled(FALSE);    // the configuration does not ask for them
  // The message channel: the bridge's fallback where the scheme request is refused or blocked.
  settings->put_IsWebMessageEnabled(TRUE);
  use_own_script_dialogs(window, *settings.get());
  // Files dropped on the window never reach the page or replace it. The windowed web view
  // reports no drag events to its host, so the bridge's drag events are not sent on Windows.
  if (auto controller4 = window.controller.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4)) {
    controller4->put_AllowExternalDrop(FALSE);
  }

  track_committed_document(window);
  watch_process_failures(window);
  for (const auto& base : {std::string(kSiteOrigin) + "/", std::string(kBridgeBase)}) {
    const std::wstring text = widen(base + "*");
    // All request sources where the web view tells them apart (workers included).
    auto view22 = window.view.query<ICoreWebView2_22>(IID_ICoreWebView2_22);
    const HRESULT added =
        view22 ? view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
                     text.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                     COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
               : window.view->AddWebResourceRequestedFilter(text.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(added)) return Failure{"cannot intercept the private schemes"};
  }
  EventRegistrationToken token{};
  with_handler<ResourceRequested>(
      [](ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args) {
        on_resource_request(view, args);
        return S_OK;
      },
      [&](auto* handler) { return window.view->add_WebResourceRequested(handler, &token); });
  // No window is ever opened for a page: the request is handled without one.
  with_handler<NewWindowRequested>(
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); },
      [&](auto* handler) { return window.view->add_NewWindowRequested(handler, &token); });
  with_handler<WebMessageReceived>(
      [](ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args) {
        on_channel_message(view, args);
        return S_OK;
      },
      [&](auto* handler) { return window.view->add_WebMessageReceived(handler, &token); });
  // window.close() from a page closes its window, as on Linux.
  HWND hwnd = window.hwnd;
  with_handler<WindowCloseRequested>(
      [hwnd](ICoreWebView2*, IUnknown*) {
        DestroyWindow(hwnd);
        return S_OK;
      },
      [&](auto* handler) { return window.view->add_WindowCloseRequested(handler, &token); });
  // Every top-level navigation is allowed: no navigation hook is registered.
  return {};
}

// The document scripts are registered asynchronously: the first navigation waits for their
// completion, or the first document could start without the page bridge.
void register_document_scripts_then_navigate(Window& window,
                                             const std::shared_ptr<std::function<void(Result<void>)>>& done) {
  const std::string label = window.label;
  const HRESULT started = with_handler<ScriptAdded>(
      [label, done](HRESULT result, LPCWSTR) {
        Window* target = state().windows.find(label);
        if (!target) {
          (*done)(Failure{"the window `" + label + "` was closed before its web view was made"});
        } else if (FAILED(result)) {
          (*done)(Failure{"cannot give the web view its document scripts: " +
                          platform::win32::error_text(static_cast<unsigned long>(result))});
        } else {
          target->view->Navigate(widen(target->url).c_str());
          (*done)({});
        }
        return S_OK;
      },
      [&](auto* handler) {
        return window.view->AddScriptToExecuteOnDocumentCreated(
            widen(state().core->document_scripts(window.label)).c_str(), handler);
      });
  if (FAILED(started)) {
    (*done)(Failure{"cannot give the web view its document scripts: " +
                    platform::win32::error_text(static_cast<unsigned long>(started))});
  }
}

}  // namespace

void give_focus_to_web_view(Window& window) {
  if (window.controller) window.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void attach_web_view(Window& window, std::function<void(Result<void>)> done) {
  auto shared_done = std::make_shared<std::function<void(Result<void>)>>(std::move(done));
  const std::string label = window.label;
  const HRESULT started = with_handler<ControllerCreated>(
      [label, shared_done](HRESULT result, ICoreWebView2Controller* controller) {
        Window* target = state().windows.find(label);
        if (!target) {
          (*shared_done)(Failure{"the window `" + label + "` was closed before its web view was made"});
          return S_OK;
        }
        if (FAILED(result) || !controller) {
          (*shared_done)(Failure{"cannot create the web view: " +
                                 platform::win32::error_text(static_cast<unsigned long>(result))});
          return S_OK;
        }
        target->controller = ComPtr<ICoreWebView2Controller>::retain(controller);
        target->controller->get_CoreWebView2(target->view.put());
        if (auto configured = configure(*target); !configured.ok()) {
          (*shared_done)(std::move(configured));
          return S_OK;
        }
        RECT bounds{};
        GetClientRect(target->hwnd, &bounds);
        target->controller->put_Bounds(bounds);
        give_focus_to_web_view(*target);
        register_document_scripts_then_navigate(*target, shared_done);
        return S_OK;
      },
      [&](auto* handler) {
        window.environment = state().environment_number;
        return state().environment->CreateCoreWebView2Controller(window.hwnd, handler);
      });
  if (FAILED(started))
    (*shared_done)(
        Failure{"cannot create the web view: " + platform::win32::error_text(static_cast<unsigned long>(started))});
}

}  // namespace quenlor::shell::win32
