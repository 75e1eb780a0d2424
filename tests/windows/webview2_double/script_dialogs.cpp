// A page's alert or confirmation as the web view raises it (ScriptDialogOpening): the kind and
// message are handed to the program, whose Accept and deferral are logged. The dialog the program
// shows is read and answered by the dialog watcher.
#include "double.hpp"

namespace webview2_double {
namespace {

int open_dialogs = 0;

struct DialogArgs : Object {
  COREWEBVIEW2_SCRIPT_DIALOG_KIND dialog_kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  std::wstring message;
  bool accepted = false;
  bool deferred = false;
  bool finished = false;
};

struct DialogDeferral : Object {
  DialogArgs* args = nullptr;
  ~DialogDeferral() { object_release(args); }
};

const char* kind_name(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind) {
  switch (kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      return "alert";
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      return "confirm";
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT:
      return "prompt";
    default:
      return "beforeunload";
  }
}

// The page learns its answer once: when the handler returns without a deferral, or when the
// deferral is completed.
void finish(DialogArgs& args) {
  if (std::exchange(args.finished, true)) return;
  --open_dialogs;
  note("script dialog answered kind=%s accepted=%d", kind_name(args.dialog_kind), args.accepted ? 1 : 0);
}

const ICoreWebView2DeferralVtbl& deferral_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2DeferralVtbl>();
    t.Complete = [](ICoreWebView2Deferral* iface) -> HRESULT {
      note("ScriptDialogDeferral.Complete");
      finish(*self<DialogDeferral>(iface)->args);
      return S_OK;
    };
    return t;
  }();
  return table;
}

const ICoreWebView2ScriptDialogOpeningEventArgsVtbl& args_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2ScriptDialogOpeningEventArgsVtbl>();
    t.get_Kind = [](ICoreWebView2ScriptDialogOpeningEventArgs* iface,
                    COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) -> HRESULT {
      *kind = self<DialogArgs>(iface)->dialog_kind;
      return S_OK;
    };
    t.get_Message = [](ICoreWebView2ScriptDialogOpeningEventArgs* iface, LPWSTR* message) -> HRESULT {
      *message = co_task_text(self<DialogArgs>(iface)->message);
      return S_OK;
    };
    t.get_Uri = [](ICoreWebView2ScriptDialogOpeningEventArgs*, LPWSTR* uri) -> HRESULT {
      *uri = co_task_text(views().front()->source);
      return S_OK;
    };
    t.get_DefaultText = [](ICoreWebView2ScriptDialogOpeningEventArgs*, LPWSTR* text) -> HRESULT {
      *text = co_task_text(L"");
      return S_OK;
    };
    t.Accept = [](ICoreWebView2ScriptDialogOpeningEventArgs* iface) -> HRESULT {
      note("ScriptDialogOpeningEventArgs.Accept");
      self<DialogArgs>(iface)->accepted = true;
      return S_OK;
    };
    t.GetDeferral = [](ICoreWebView2ScriptDialogOpeningEventArgs* iface, ICoreWebView2Deferral** deferral) -> HRESULT {
      auto* args = self<DialogArgs>(iface);
      note("ScriptDialogOpeningEventArgs.GetDeferral");
      object_add_ref(args);
      auto* made = make_object<DialogDeferral>(deferral_table(), "ScriptDialogDeferral", {&IID_ICoreWebView2Deferral});
      made->args = args;
      args->deferred = true;
      *deferral = as<ICoreWebView2Deferral>(made);
      return S_OK;
    };
    return t;
  }();
  return table;
}

}  // namespace

void raise_script_dialog(View& view, bool confirm, const std::wstring& message) {
  auto* args = make_object<DialogArgs>(args_table(), "ScriptDialogOpeningEventArgs",
                                       {&IID_ICoreWebView2ScriptDialogOpeningEventArgs});
  args->dialog_kind = confirm ? COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM : COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT;
  args->message = message;
  ++open_dialogs;
  watch_for_dialog();
  note("raise ScriptDialogOpening kind=%s", kind_name(args->dialog_kind));
  view.script_dialog_opening.raise(as<ICoreWebView2>(&view), as<ICoreWebView2ScriptDialogOpeningEventArgs>(args));
  // No deferral taken: the answer is what the handler left when it returned.
  if (!args->deferred) finish(*args);
  object_release(args);
}

int unanswered_dialogs() { return open_dialogs; }

}  // namespace webview2_double
