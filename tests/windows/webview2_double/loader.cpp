// What the program imports from WebView2Loader.dll, and the environment. The runtime version and
// the environment's creation follow QUENLOR_WEBVIEW2_RUNTIME ("missing": no runtime) and
// QUENLOR_WEBVIEW2_CREATION_FAILURES (how many creations fail before one succeeds). A dialog the
// program shows is read into the log and closed, so that no case waits for a person.
#include "double.hpp"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace webview2_double {
namespace {

constexpr UINT kRunTask = WM_APP + 7;
HWND task_window = nullptr;
int creation_failures_left = -1;

// An environment serves the browser process it was made with: once that has ended (a crash
// step), it makes no web view.
struct Environment : Object {
  int browser = 0;  // browser_process_ends() when it was made
};

LRESULT CALLBACK task_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask || message == WM_TIMER) {
    if (message == WM_TIMER) KillTimer(hwnd, wparam);
    const std::unique_ptr<std::function<void()>> task(
        reinterpret_cast<std::function<void()>*>(message == WM_TIMER ? wparam : lparam));
    (*task)();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void make_task_window() {
  if (task_window) return;
  WNDCLASSEXW task_class{};
  task_class.cbSize = sizeof task_class;
  task_class.lpfnWndProc = task_procedure;
  task_class.hInstance = GetModuleHandleW(nullptr);
  task_class.lpszClassName = L"WebView2DoubleTasks";
  RegisterClassExW(&task_class);
  task_window = CreateWindowExW(0, task_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                task_class.hInstance, nullptr);
}

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The button the watcher presses on the next dialog: OK unless a step asks otherwise.
std::atomic<int> next_button{IDOK};

// Reads the program's dialog (title, text, buttons) into the log and presses a button.
BOOL CALLBACK close_dialog(HWND hwnd, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t class_name[64] = {};
  GetClassNameW(hwnd, class_name, 64);
  if (process != GetCurrentProcessId() || std::wstring(class_name) != L"#32770" || !IsWindowVisible(hwnd)) return TRUE;
  // Read on the second look, as a person would: the program may still be naming its buttons
  // in the moment the box becomes visible.
  static HWND first_seen = nullptr;
  static HWND answered = nullptr;  // may stay visible for a moment after its button is pressed
  if (hwnd == answered) return TRUE;
  if (std::exchange(first_seen, hwnd) != hwnd) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  first_seen = nullptr;
  wchar_t title[256] = {};
  GetWindowTextW(hwnd, title, 256);
  wchar_t text[2048] = {};
  GetDlgItemTextW(hwnd, 0xFFFF, text, 2048);  // the message box's text control
  std::string flat = utf8(text);
  for (char& c : flat)
    if (c == '\n' || c == '\r') c = ' ';
  std::string buttons;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t child_class[64] = {};
    GetClassNameW(child, child_class, 64);
    if (_wcsicmp(child_class, L"Button") != 0 || !IsWindowVisible(child)) continue;
    wchar_t label[128] = {};
    GetWindowTextW(child, label, 128);
    buttons += (buttons.empty() ? "" : ",") + utf8(label);
  }
  note("dialog title=%s text=%s buttons=%s", utf8(title).c_str(), flat.c_str(), buttons.c_str());
  PostMessageW(hwnd, WM_COMMAND, next_button.exchange(IDOK), 0);
  answered = hwnd;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

}  // namespace

void cancel_next_dialog() { next_button = IDCANCEL; }

void watch_for_dialog() {
  static bool watching = false;
  if (std::exchange(watching, true)) return;
  std::thread([] {
    for (int tries = 0; tries < 600; ++tries) {  // a minute at most: then the case fails on its own
      bool found = false;
      EnumWindows(close_dialog, reinterpret_cast<LPARAM>(&found));
      if (found) tries = 0;
      Sleep(100);
    }
  }).detach();
}

namespace {

const ICoreWebView2EnvironmentVtbl& environment_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2EnvironmentVtbl>();
    t.CreateCoreWebView2Controller = [](ICoreWebView2Environment* iface, HWND parent,
                                        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) -> HRESULT {
      note("Environment.CreateCoreWebView2Controller");
      if (self<Environment>(iface)->browser != browser_process_ends()) {
        note("Environment.CreateCoreWebView2Controller refused: its browser process has ended");
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
      }
      handler->lpVtbl->AddRef(handler);
      post([parent, handler] {
        Controller* controller = make_controller(parent);
        handler->lpVtbl->Invoke(handler, S_OK, as<ICoreWebView2Controller>(controller));
        handler->lpVtbl->Release(handler);
        object_release(controller);
      });
      return S_OK;
    };
    t.CreateWebResourceResponse = [](ICoreWebView2Environment*, IStream* content, int status, LPCWSTR reason,
                                     LPCWSTR headers, ICoreWebView2WebResourceResponse** response) -> HRESULT {
      return make_response(content, status, reason, headers, response);
    };
    return t;
  }();
  return table;
}

}  // namespace

void post(std::function<void()> task, UINT delay_ms) {
  auto* owned = new std::function<void()>(std::move(task));
  if (delay_ms) {
    SetTimer(task_window, reinterpret_cast<UINT_PTR>(owned), delay_ms, nullptr);
  } else {
    PostMessageW(task_window, kRunTask, 0, reinterpret_cast<LPARAM>(owned));
  }
}

}  // namespace webview2_double

using namespace webview2_double;

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  mark_ui_thread();  // the program asks this first, on its UI thread
  note("GetAvailableCoreWebView2BrowserVersionString");
  if (std::string(setting("QUENLOR_WEBVIEW2_RUNTIME")) == "missing") {
    *version = nullptr;
    watch_for_dialog();
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  *version = co_task_text(L"143.0.3650.80");
  return S_OK;
}

STDAPI CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions*,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  mark_ui_thread();
  make_task_window();
  if (creation_failures_left < 0) creation_failures_left = std::atoi(setting("QUENLOR_WEBVIEW2_CREATION_FAILURES"));
  note("CreateCoreWebView2EnvironmentWithOptions user-data=%s", utf8(user_data_folder).c_str());
  handler->lpVtbl->AddRef(handler);
  if (creation_failures_left > 0) {
    --creation_failures_left;
    watch_for_dialog();
    post([handler] {
      note("environment creation fails");
      handler->lpVtbl->Invoke(handler, HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr);
      handler->lpVtbl->Release(handler);
    });
    return S_OK;
  }
  post([handler] {
    static const auto& table = environment_table();
    auto* environment = make_object<Environment>(table, "Environment", {&IID_ICoreWebView2Environment});
    environment->browser = browser_process_ends();
    note("environment created");
    handler->lpVtbl->Invoke(handler, S_OK, as<ICoreWebView2Environment>(environment));
    handler->lpVtbl->Release(handler);
    object_release(environment);
  });
  return S_OK;
}
