// The pages' alert and confirmation dialogs as the program's own: a message box owned by the
// window, titled with the program's name and answered with its Chinese buttons, instead of the
// web engine's dialog titled with the page's address; and the program's own confirmations the same.
#include "platform/win32/utf16.hpp"
#include "shell/core/confirmation.hpp"
#include "shell/win32/shell_state.hpp"
#include "util/user_texts.hpp"

#include <string_view>

namespace quenlor::shell::win32 {
namespace {

using ScriptDialogOpening =
    Handler<ICoreWebView2ScriptDialogOpeningEventHandler, IID_ICoreWebView2ScriptDialogOpeningEventHandler,
            ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs*>;

// A message box's buttons speak the system's language; the program's own speak Chinese. The
// hook renames them as the box is activated, before it is drawn, and only on this thread.
HHOOK button_hook = nullptr;

LRESULT CALLBACK name_buttons(int code, WPARAM wparam, LPARAM lparam) {
  auto* box = reinterpret_cast<HWND>(wparam);
  wchar_t class_name[16] = {};
  // Another of the thread's windows may be activated first: only the box's buttons are renamed.
  if (code == HCBT_ACTIVATE && GetClassNameW(box, class_name, 16) && std::wstring_view(class_name) == L"#32770") {
    SetDlgItemTextW(box, IDOK, platform::win32::widen(texts::kDialogOk).c_str());
    SetDlgItemTextW(box, IDCANCEL, platform::win32::widen(texts::kDialogCancel).c_str());
    UnhookWindowsHookEx(std::exchange(button_hook, nullptr));
    return 0;
  }
  return CallNextHookEx(button_hook, code, wparam, lparam);
}

// True when the reader pressed the answer the page offers.
bool ask(HWND owner, const std::wstring& message, bool with_cancel) {
  const std::wstring title = platform::win32::widen(state().core->context().package.name);
  button_hook = SetWindowsHookExW(WH_CBT, name_buttons, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, message.c_str(), title.c_str(),
                                 (with_cancel ? MB_OKCANCEL : MB_OK) | MB_ICONINFORMATION | MB_SETFOREGROUND);
  if (button_hook) UnhookWindowsHookEx(std::exchange(button_hook, nullptr));
  return answer == IDOK;
}

HRESULT on_script_dialog(ICoreWebView2* view, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  if (FAILED(args->get_Kind(&kind))) return S_OK;
  // The site never asks for text: a text prompt is answered as cancelled (null).
  if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT) return S_OK;
  const auto text = platform::win32::co_task_text([args](wchar_t** out) { return args->get_Message(out); });
  const std::wstring message = text ? text.get() : L"";
  ComPtr<ICoreWebView2Deferral> deferral;
  if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return S_OK;
  Window* window = state().find(view);
  HWND owner = window ? window->hwnd : nullptr;
  // Shown from the loop, not inside the event: the box's own message loop must not run within
  // the web view's callback. The page waits for the deferral.
  post_task([owner, message, kind, args = ComPtr<ICoreWebView2ScriptDialogOpeningEventArgs>::retain(args),
             deferral = std::move(deferral)] {
    const bool with_cancel = kind != COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
    if (ask(IsWindow(owner) ? owner : nullptr, message, with_cancel)) args->Accept();
    deferral->Complete();
  });
  return S_OK;
}

}  // namespace

void use_own_script_dialogs(Window& window, ICoreWebView2Settings& settings) {
  settings.put_AreDefaultScriptDialogsEnabled(FALSE);
  EventRegistrationToken token{};
  with_handler<ScriptDialogOpening>(
      &on_script_dialog, [&](auto* handler) { return window.view->add_ScriptDialogOpening(handler, &token); });
}

}  // namespace quenlor::shell::win32

namespace quenlor::shell {

// Shown from the loop, as the pages' confirmations are, with no other dialog's loop around it.
void ask_confirmation(std::string_view window_label, const std::string& question, ConfirmAnswer done) {
  const auto* window = win32::state().windows.find(window_label);
  HWND owner = window ? window->hwnd : nullptr;
  const bool posted = win32::post_task([owner, question = platform::win32::widen(question), done] {
    done(win32::ask(IsWindow(owner) ? owner : nullptr, question, true));
  });
  if (!posted) done(false);
}

}  // namespace quenlor::shell
