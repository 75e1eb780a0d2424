// Process failures as the runtime reports them: ProcessFailed with its kind, on window "main"'s
// web view for a renderer's failure, and on every web view when the browser process has ended,
// which also closes them all and leaves the environment that process served unable to make new
// ones. The dialog watcher starts, since a failure may end in the program's message.
#include "double.hpp"

namespace webview2_double {
namespace {

struct FailedArgs : Object {
  COREWEBVIEW2_PROCESS_FAILED_KIND failure = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
};

const ICoreWebView2ProcessFailedEventArgsVtbl& failed_args_table() {
  static const auto table = [] {
    auto t = base_table<ICoreWebView2ProcessFailedEventArgsVtbl>();
    t.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs* iface,
                                 COREWEBVIEW2_PROCESS_FAILED_KIND* kind) -> HRESULT {
      *kind = self<FailedArgs>(iface)->failure;
      return S_OK;
    };
    return t;
  }();
  return table;
}

void raise_on(View& view, COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  auto* args = make_object<FailedArgs>(failed_args_table(), "ProcessFailedEventArgs",
                                       {&IID_ICoreWebView2ProcessFailedEventArgs});
  args->failure = kind;
  note("raise ProcessFailed kind=%d", static_cast<int>(kind));
  object_add_ref(&view);
  view.process_failed.raise(as<ICoreWebView2>(&view), as<ICoreWebView2ProcessFailedEventArgs>(args));
  object_release(args);
  object_release(&view);
}

}  // namespace

int& browser_process_ends() {
  static int ends = 0;
  return ends;
}

void raise_process_failure(const std::string& name) {
  struct Kind {
    const char* name;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
  };
  static const Kind kinds[] = {
      {"browser-exited", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
      {"render-exited", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
      {"render-unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
      {"frame-render-exited", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
      {"gpu-exited", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
  };
  const Kind* found = nullptr;
  for (const Kind& kind : kinds)
    if (name == kind.name) found = &kind;
  if (!found) return note("unknown process failure %s", name.c_str());
  watch_for_dialog();
  if (found->kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    if (View* view = main_view()) raise_on(*view, found->kind);
    return;
  }
  ++browser_process_ends();
  std::vector<View*> open;
  for (View* view : views())
    if (!view->closed) open.push_back(view);
  // Every web view of the process is closed: what the program asks of it after the event does nothing.
  for (View* view : open) {
    raise_on(*view, found->kind);
    view->closed = true;
  }
}

}  // namespace webview2_double
