// The controller and the web view a window gets: bounds, visibility, focus and moves are logged;
// document scripts, filters and handlers are kept; a navigation asks the program for the page
// through WebResourceRequested and then commits it, as the browser would.
#include "double.hpp"

#include <cstddef>

namespace webview2_double {
namespace {

// Carries no state: the setters only log, so switching a setting changes nothing else in how this
// view acts.
struct Settings : Object {};

// One type backs every event's arguments here; the table given to make_args decides which fields a
// handler can reach. uri is the wanted address for a new window and the sender's address for a web
// message.
struct EventArgs : Object {
  std::wstring uri;
  BOOL handled = FALSE;
  std::wstring message;
};

// Edges in RECT order, not a size: an 800 by 600 area placed at 10,20 reads "10,20,810,620".
std::string rect_text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The token the channel's document script carries, so that the session can speak as a site page.
std::string token_in(const std::string& script) {
  // The match is exact, spaces and single quote included; a script that writes the variable in
  // another way yields an empty token.
  const std::string marker = "var token = '";
  const auto at = script.find(marker);
  if (at == std::string::npos) return {};
  const auto start = at + marker.size();
  // The length is the distance to the closing quote. For "var token = 'abc'" the marker is 13
  // characters, start is 13, the quote is at 16, and the 3 characters "abc" come back. An empty
  // result also stands for "no token" in the log.
  return script.substr(start, script.find('\'', start) - start);
}

// A setting the program switches: logged with its value.
template <const char* Name>
HRESULT STDMETHODCALLTYPE put_setting(ICoreWebView2Settings*, BOOL value) {
  note("Settings.%s %d", Name, value);
  return S_OK;
}
// A string literal can't be a template argument, but an array with a name can; hence one constant
// per setter.
constexpr char kScript[] = "put_IsScriptEnabled";
constexpr char kWebMessage[] = "put_IsWebMessageEnabled";
constexpr char kStatusBar[] = "put_IsStatusBarEnabled";
constexpr char kZoomControl[] = "put_IsZoomControlEnabled";
constexpr char kDevTools[] = "put_AreDevToolsEnabled";
constexpr char kContextMenus[] = "put_AreDefaultContextMenusEnabled";
constexpr char kScriptDialogs[] = "put_AreDefaultScriptDialogsEnabled";

// Built on the first call and kept for the whole run, because objects hold the table's address.
// Slots not assigned here keep what base_table put in them; the other table functions work the
// same way.
const ICoreWebView2SettingsVtbl& settings_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2SettingsVtbl>();
    t.put_IsScriptEnabled = &put_setting<kScript>;
    t.put_IsWebMessageEnabled = &put_setting<kWebMessage>;
    t.put_IsStatusBarEnabled = &put_setting<kStatusBar>;
    t.put_IsZoomControlEnabled = &put_setting<kZoomControl>;
    t.put_AreDevToolsEnabled = &put_setting<kDevTools>;
    t.put_AreDefaultContextMenusEnabled = &put_setting<kContextMenus>;
    t.put_AreDefaultScriptDialogsEnabled = &put_setting<kScriptDialogs>;
    return t;
  }();
  return table;
}

// One table serves the arguments of the events that carry nothing the backend reads but an
// address, a flag or a message.
const ICoreWebView2NewWindowRequestedEventArgsVtbl& new_window_args_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2NewWindowRequestedEventArgsVtbl>();
    // By COM's rule the caller frees the returned string with CoTaskMemFree, so it must be given a
    // string of its own and never a pointer into uri.
    t.get_Uri = [](ICoreWebView2NewWindowRequestedEventArgs* iface, LPWSTR* uri) -> HRESULT {
      *uri = co_task_text(self<EventArgs>(iface)->uri);
      return S_OK;
    };
    // Kept as well as logged: raise_new_window reads the flag back once the handlers have run.
    t.put_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* iface, BOOL handled) -> HRESULT {
      self<EventArgs>(iface)->handled = handled;
      note("NewWindowRequestedEventArgs.put_Handled %d", handled);
      return S_OK;
    };
    return t;
  }();
  return table;
}

const ICoreWebView2ContentLoadingEventArgsVtbl& content_loading_args_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2ContentLoadingEventArgsVtbl>();
    // Every document commit_document reports counts as a real page; a handler's error-page branch
    // is not reached through this view.
    t.get_IsErrorPage = [](ICoreWebView2ContentLoadingEventArgs*, BOOL* error_page) -> HRESULT {
      *error_page = FALSE;
      return S_OK;
    };
    return t;
  }();
  return table;
}

const ICoreWebView2WebMessageReceivedEventArgsVtbl& message_args_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2WebMessageReceivedEventArgsVtbl>();
    // raise_web_message fills uri from the view's source, so a program that checks the sender sees
    // the address last committed.
    t.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* iface, LPWSTR* source) -> HRESULT {
      *source = co_task_text(self<EventArgs>(iface)->uri);
      return S_OK;
    };
    t.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* iface, LPWSTR* text) -> HRESULT {
      *text = co_task_text(self<EventArgs>(iface)->message);
      return S_OK;
    };
    return t;
  }();
  return table;
}

// For events whose handlers need no working getter: one static table per table type, with nothing
// filled in beyond base_table.
template <typename Table>
const Table& plain_table() {
  static const auto table = base_table<Table>();
  return table;
}

// The table arrives as an untyped pointer, so the compiler can't check it: table and iid must
// belong to the same interface. The caller owns the result and releases it after the raise.
EventArgs* make_args(const void* table, const char* kind, const IID* iid) {
  auto* args = new EventArgs();
  args->table = table;
  args->kind = kind;
  args->interfaces = {iid};
  args->destroy = &destroy_as<EventArgs>;
  return args;
}

// The add_* method of one event: the handler is kept in the view's list for that event.
template <auto Member>
struct Registration;
// Takes the handler type H out of the member pointer, so add gets exactly the signature its table
// slot wants; pairing a slot with the list of another event fails to compile. The general template
// has no body, so anything but a handler list of View is refused too.
template <typename H, Handlers<H> View::*Member>
struct Registration<Member> {
  static HRESULT STDMETHODCALLTYPE add(ICoreWebView2* iface, H* handler, EventRegistrationToken* token) {
    return (self<View>(iface)->*Member).add(handler, token);
  }
};

// A plain, case-sensitive comparison with the start of the address. An empty prefix, left by the
// filter "*", matches every address.
bool intercepted(const View& view, const std::wstring& uri) {
  for (const auto& prefix : view.filters)
    if (uri.starts_with(prefix)) return true;
  return false;
}

// A navigation: the page asked of the program when its address is intercepted, then committed.
// Window "main"'s first one starts the session.
void load_later(View& view, const std::wstring& uri) {
  // The posted step runs after the caller has returned and may have let go of the view, so it
  // holds a reference of its own. The release stands outside the closed check, so it happens on
  // either path.
  object_add_ref(&view);
  // The address is copied into the step: Navigate passes a temporary, and Reload passes the view's
  // own source, which another commit may change before this runs.
  post([view = &view, target = uri] {
    // The view can be closed between the call and this step; then no event is raised and the
    // navigation isn't counted.
    if (!view->closed) {
      // The request comes before the commit, so the program is asked for the page while the view's
      // source is still the old address. An address outside the filters is committed without
      // asking.
      if (intercepted(*view, target)) {
        PageRequest request;
        request.uri = target;
        raise_resource_request(*view, request);
      }
      commit_document(*view, target);
      // The count goes up for every navigation of any view, since the increment is evaluated
      // first. Only the value 1 in the main window starts the session; a reload or a second
      // Navigate makes it 2 or more. Coming after the commit, the session begins with a document
      // in place.
      if (++view->navigations == 1 && view->parent == main_window()) start_session();
    }
    object_release(view);
  });
}

// The web view answers as ICoreWebView2_13 too, for its profile: the table is the first
// interface's, then the later versions' slots, all unimplemented but the profile's getter.
struct ViewTable {
  // v must stay the first member: a pointer to this struct then also serves as a pointer to the
  // first interface's table.
  ICoreWebView2Vtbl v;
  // Sized by the difference of the two tables. If the first had 60 slots and the later one 100,
  // this would hold 40, and slot 60 of the whole would be later[0].
  void* later[(sizeof(ICoreWebView2_13Vtbl) - sizeof(ICoreWebView2Vtbl)) / sizeof(void*)];
};

struct Profile : Object {};

// The colour scheme the program asks for (the site's night theme): logged.
const ICoreWebView2ProfileVtbl& profile_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2ProfileVtbl>();
    // Any value other than dark and light is logged as "auto".
    t.put_PreferredColorScheme = [](ICoreWebView2Profile*, COREWEBVIEW2_PREFERRED_COLOR_SCHEME scheme) -> HRESULT {
      note("Profile.put_PreferredColorScheme %s", scheme == COREWEBVIEW2_PREFERRED_COLOR_SCHEME_DARK    ? "dark"
                                                  : scheme == COREWEBVIEW2_PREFERRED_COLOR_SCHEME_LIGHT ? "light"
                                                                                                        : "auto");
      return S_OK;
    };
    return t;
  }();
  return table;
}

const ViewTable& view_table() {
  static const auto table = [] {
    auto t = base_table<ViewTable>();
    // Each call makes a new object whose reference goes to the caller. As Settings holds nothing,
    // two calls giving two objects makes no difference to the program.
    t.v.get_Settings = [](ICoreWebView2*, ICoreWebView2Settings** settings) -> HRESULT {
      *settings =
          as<ICoreWebView2Settings>(make_object<Settings>(settings_table(), "Settings", {&IID_ICoreWebView2Settings}));
      return S_OK;
    };
    // Still the previous address right after Navigate returns; it changes when the posted step
    // commits.
    t.v.get_Source = [](ICoreWebView2* iface, LPWSTR* uri) -> HRESULT {
      *uri = co_task_text(self<View>(iface)->source);
      return S_OK;
    };
    // Returns before anything loads. Handlers and filters the program adds after this call, but
    // before the posted step runs, still take part in the navigation.
    t.v.Navigate = [](ICoreWebView2* iface, LPCWSTR uri) -> HRESULT {
      note("WebView.Navigate %s", utf8(uri).c_str());
      load_later(*self<View>(iface), uri);
      return S_OK;
    };
    // A reload loads the document the view shows again, as a navigation to it.
    t.v.Reload = [](ICoreWebView2* iface) -> HRESULT {
      auto* view = self<View>(iface);
      note("WebView.Reload %s", utf8(view->source.c_str()).c_str());
      load_later(*view, view->source);
      return S_OK;
    };
    // The script is never run; only its token is kept. Each call overwrites channel_token, so the
    // script added last decides it, and one without the marker empties it.
    t.v.AddScriptToExecuteOnDocumentCreated =
        [](ICoreWebView2* iface, LPCWSTR script,
           ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) -> HRESULT {
      auto* view = self<View>(iface);
      const std::string text = utf8(script);
      view->channel_token = token_in(text);
      note("WebView.AddScriptToExecuteOnDocumentCreated bytes=%zu channel-token=%s handler=%s", text.size(),
           view->channel_token.empty() ? "no" : "yes", handler ? "yes" : "no");
      if (handler) {
        // The posted step captures a bare pointer, which keeps nothing alive. This reference
        // covers the time until Invoke, and the Release after it gives it back.
        handler->lpVtbl->AddRef(handler);
        post([handler] {
          note("WebView.AddScriptToExecuteOnDocumentCreated completed");
          // The id is the same for every script added, so it can't be used to tell two scripts
          // apart.
          handler->lpVtbl->Invoke(handler, S_OK, L"script-1");
          handler->lpVtbl->Release(handler);
        });
      }
      return S_OK;
    };
    // Nothing is run. A handler gets S_OK and the JSON text "null", later and from the posted
    // queue, never from inside this call.
    t.v.ExecuteScript = [](ICoreWebView2*, LPCWSTR script,
                           ICoreWebView2ExecuteScriptCompletedHandler* handler) -> HRESULT {
      // Counts UTF-8 bytes, not characters: "第" adds 3.
      note("WebView.ExecuteScript bytes=%zu", utf8(script).size());
      if (handler) {
        handler->lpVtbl->AddRef(handler);
        post([handler] {
          handler->lpVtbl->Invoke(handler, S_OK, L"null");
          handler->lpVtbl->Release(handler);
        });
      }
      return S_OK;
    };
    // The log is the only place the message goes; no page receives it.
    t.v.PostWebMessageAsJson = [](ICoreWebView2*, LPCWSTR json) -> HRESULT {
      note("WebView.PostWebMessageAsJson %s", utf8(json).c_str());
      return S_OK;
    };
    t.v.PostWebMessageAsString = [](ICoreWebView2*, LPCWSTR text) -> HRESULT {
      note("WebView.PostWebMessageAsString %s", utf8(text).c_str());
      return S_OK;
    };
    t.v.AddWebResourceRequestedFilter = [](ICoreWebView2* iface, LPCWSTR uri,
                                           COREWEBVIEW2_WEB_RESOURCE_CONTEXT) -> HRESULT {
      note("WebView.AddWebResourceRequestedFilter %s", utf8(uri).c_str());
      std::wstring prefix(uri);
      if (!prefix.empty() && prefix.back() == L'*') prefix.pop_back();
      self<View>(iface)->filters.push_back(prefix);
      return S_OK;
    };
    t.v.add_WebResourceRequested = &Registration<&View::resource_requested>::add;
    t.v.add_NewWindowRequested = &Registration<&View::new_window_requested>::add;
    t.v.add_WindowCloseRequested = &Registration<&View::close_requested>::add;
    t.v.add_SourceChanged = &Registration<&View::source_changed>::add;
    t.v.add_ContentLoading = &Registration<&View::content_loading>::add;
    t.v.add_NavigationCompleted = &Registration<&View::navigation_completed>::add;
    t.v.add_WebMessageReceived = &Registration<&View::message_received>::add;
    t.v.add_ScriptDialogOpening = &Registration<&View::script_dialog_opening>::add;
    t.v.add_ProcessFailed = &Registration<&View::process_failed>::add;
    // The byte offset divided by the pointer size is the slot's index: with 8-byte pointers,
    // offset 832 is slot 104. The plus sign turns the lambda into a plain function pointer.
    put_slot(
        &t, offsetof(ICoreWebView2_13Vtbl, get_Profile) / sizeof(void*),
        +[](ICoreWebView2_13*, ICoreWebView2Profile** profile) -> HRESULT {
          *profile =
              as<ICoreWebView2Profile>(make_object<Profile>(profile_table(), "Profile", {&IID_ICoreWebView2Profile}));
          return S_OK;
        });
    return t;
  }();
  return table;
}

// closed is what load_later and main_view test, and the cleared lists leave later raises with
// nobody to call. An event added to view_table's registrations needs its list cleared here too.
void close_view(View& view) {
  view.closed = true;
  view.resource_requested.clear();
  view.new_window_requested.clear();
  view.close_requested.clear();
  view.source_changed.clear();
  view.content_loading.clear();
  view.navigation_completed.clear();
  view.message_received.clear();
  view.script_dialog_opening.clear();
  view.process_failed.clear();
}

const ICoreWebView2ControllerVtbl& controller_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2ControllerVtbl>();
    // The caller gets a reference of its own to release; the controller keeps the one it has held
    // since make_controller.
    t.get_CoreWebView2 = [](ICoreWebView2Controller* iface, ICoreWebView2** view) -> HRESULT {
      View* held = self<Controller>(iface)->view;
      object_add_ref(held);
      *view = as<ICoreWebView2>(held);
      return S_OK;
    };
    t.put_Bounds = [](ICoreWebView2Controller* iface, RECT bounds) -> HRESULT {
      self<Controller>(iface)->bounds = bounds;
      note("Controller.put_Bounds %s", rect_text(bounds).c_str());
      return S_OK;
    };
    // Gives back exactly what put_Bounds stored, with no clipping or scaling.
    t.get_Bounds = [](ICoreWebView2Controller* iface, RECT* bounds) -> HRESULT {
      *bounds = self<Controller>(iface)->bounds;
      return S_OK;
    };
    t.put_IsVisible = [](ICoreWebView2Controller* iface, BOOL visible) -> HRESULT {
      self<Controller>(iface)->visible = visible;
      note("Controller.put_IsVisible %d", visible);
      return S_OK;
    };
    t.get_IsVisible = [](ICoreWebView2Controller* iface, BOOL* visible) -> HRESULT {
      *visible = self<Controller>(iface)->visible;
      return S_OK;
    };
    t.MoveFocus = [](ICoreWebView2Controller*, COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
      note("Controller.MoveFocus %s", reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC ? "programmatic" : "other");
      return S_OK;
    };
    t.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller*) -> HRESULT {
      note("Controller.NotifyParentWindowPositionChanged");
      return S_OK;
    };
    t.get_ParentWindow = [](ICoreWebView2Controller* iface, HWND* parent) -> HRESULT {
      *parent = self<Controller>(iface)->parent;
      return S_OK;
    };
    // Closes the view but frees nothing: both objects live on until their references are released,
    // so a pointer the program still holds stays valid.
    t.Close = [](ICoreWebView2Controller* iface) -> HRESULT {
      note("Controller.Close");
      close_view(*self<Controller>(iface)->view);
      return S_OK;
    };
    return t;
  }();
  return table;
}

// A web view that is gone leaves the session's list, so that no step reaches it.
void destroy_view(Object* object) {
  auto* view = static_cast<View*>(object);
  // The list holds bare pointers, so the entry must go before the delete.
  std::erase(views(), view);
  delete view;
}

void destroy_controller(Object* object) {
  auto* controller = static_cast<Controller*>(object);
  // Gives up only the controller's share: the view lives on while the program or a posted
  // navigation still holds a reference.
  object_release(controller->view);
  delete controller;
}

}  // namespace

std::vector<View*>& views() {
  // Never deleted, so the list has no destructor at exit and a view released very late can still
  // take itself out of it.
  static auto* made = new std::vector<View*>();
  return *made;
}

namespace {
// Set by the first make_controller and not reset, so the main window stays the main one even after
// its view is closed.
HWND first_parent = nullptr;
}  // namespace

HWND main_window() { return first_parent; }

// The earliest made view of that window that is still open; null before the first controller
// exists and after the window's views are closed or gone.
View* main_view() {
  for (View* view : views())
    if (view->parent == first_parent && !view->closed) return view;
  return nullptr;
}

Controller* make_controller(HWND parent) {
  if (!first_parent) first_parent = parent;
  auto* view = make_object<View>(view_table(), "WebView", {&IID_ICoreWebView2, &IID_ICoreWebView2_13});
  // Replaces the destroyer make_object set, so that the view also leaves views() when it dies.
  view->destroy = &destroy_view;
  auto* controller = make_object<Controller>(controller_table(), "Controller", {&IID_ICoreWebView2Controller});
  controller->destroy = &destroy_controller;
  // Takes over the view's first reference without adding one; destroy_controller releases it.
  controller->view = view;
  controller->parent = parent;
  // A bare pointer back, not counted: a counted one would tie the two objects in a cycle that
  // never ends.
  view->controller = controller;
  view->parent = parent;
  views().push_back(view);
  return controller;
}

// Raises SourceChanged, ContentLoading and NavigationCompleted, in that order and before
// returning. Each argument object lives just for its own raise, so a handler that keeps one must
// add a reference.
void commit_document(View& view, const std::wstring& uri) {
  note("commit document %s", utf8(uri.c_str()).c_str());
  // Set before the first event, so that a handler calling get_Source already reads the new
  // address.
  view.source = uri;
  auto* changed = make_args(&plain_table<ICoreWebView2SourceChangedEventArgsVtbl>(), "SourceChangedEventArgs",
                            &IID_ICoreWebView2SourceChangedEventArgs);
  view.source_changed.raise(as<ICoreWebView2>(&view), as<ICoreWebView2SourceChangedEventArgs>(changed));
  object_release(changed);
  auto* loading =
      make_args(&content_loading_args_table(), "ContentLoadingEventArgs", &IID_ICoreWebView2ContentLoadingEventArgs);
  view.content_loading.raise(as<ICoreWebView2>(&view), as<ICoreWebView2ContentLoadingEventArgs>(loading));
  object_release(loading);
  auto* completed = make_args(&plain_table<ICoreWebView2NavigationCompletedEventArgsVtbl>(),
                              "NavigationCompletedEventArgs", &IID_ICoreWebView2NavigationCompletedEventArgs);
  view.navigation_completed.raise(as<ICoreWebView2>(&view), as<ICoreWebView2NavigationCompletedEventArgs>(completed));
  object_release(completed);
}

void raise_web_message(View& view, const std::wstring& text) {
  auto* args =
      make_args(&message_args_table(), "WebMessageReceivedEventArgs", &IID_ICoreWebView2WebMessageReceivedEventArgs);
  // Copied at the moment of the raise, so a navigation committed later doesn't change the source
  // this message reports.
  args->uri = view.source;
  args->message = text;
  note("raise WebMessageReceived source=%s bytes=%zu", utf8(view.source.c_str()).c_str(), text.size());
  view.message_received.raise(as<ICoreWebView2>(&view), as<ICoreWebView2WebMessageReceivedEventArgs>(args));
  object_release(args);
}

void raise_new_window(View& view, const std::wstring& uri) {
  auto* args =
      make_args(&new_window_args_table(), "NewWindowRequestedEventArgs", &IID_ICoreWebView2NewWindowRequestedEventArgs);
  args->uri = uri;
  note("raise NewWindowRequested %s", utf8(uri.c_str()).c_str());
  view.new_window_requested.raise(as<ICoreWebView2>(&view), as<ICoreWebView2NewWindowRequestedEventArgs>(args));
  // The raise has returned by now, so this is the handlers' final word; it stays 0 when none of
  // them set it.
  note("NewWindowRequested handled=%d", args->handled);
  object_release(args);
}

}  // namespace webview2_double
