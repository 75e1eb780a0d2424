// The page bridge's transport on WebView2: POST requests to the bridge scheme in its Windows form
// (http://quenlor-ipc.localhost/<command>), intercepted as web resource requests. Each becomes
// an invocation for the shell core; the caller's window comes from the web view the request came
// through, its origins from the document the window committed and from the request, never from
// the page's words. (WebView2 pages have no script message channel: this is their only path.)
//
// A command settles its responder on whatever thread it runs; the answer is carried to the UI
// thread, where the request's deferral is completed. Answers given on the UI thread (rejections,
// the shell's own modules) are finished at once.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

namespace quenlor::shell::win32 {

namespace {

using platform::win32::narrow;
using Answer = Result<nlohmann::ordered_json>;

void on_main_thread(std::function<void()> finish) {
  if (GetCurrentThreadId() == state().main_thread) return finish();
  post_task(std::move(finish));
}

void answer(ICoreWebView2WebResourceRequestedEventArgs* args, const std::string& allow_origin, int status,
            std::string content_type, const std::string& text) {
  respond(args, status,
          {{"Access-Control-Allow-Origin", allow_origin},
           {"Content-Type", std::move(content_type)},
           {"Cache-Control", "no-store"}},
          site::Bytes(text.begin(), text.end()));
}

void refuse(ICoreWebView2WebResourceRequestedEventArgs* args, const std::string& allow_origin,
            const std::string& text) {
  answer(args, allow_origin, 400, "text/plain; charset=utf-8", text);
}

// The body, read to one byte past the limit so that a larger one is refused, not cut.
Result<std::string> read_body(ICoreWebView2WebResourceRequest* request) {
  ComPtr<IStream> stream;
  std::string body;
  if (FAILED(request->get_Content(stream.put())) || !stream) return body;
  char chunk[16384];
  while (body.size() <= bridge::kMaxMessageBytes) {
    ULONG got = 0;
    const HRESULT read = stream->Read(chunk, sizeof chunk, &got);
    if (FAILED(read)) {
      return Failure{"the request body could not be read: " +
                     platform::win32::error_text(static_cast<unsigned long>(read))};
    }
    if (got == 0) break;
    body.append(chunk, got);
  }
  return body;
}

std::string header(ICoreWebView2WebResourceRequest* request, const wchar_t* name) {
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  CoTaskText value;
  if (FAILED(request->get_Headers(headers.put())) || !headers || FAILED(headers->GetHeader(name, &value.text)))
    return {};
  return value.text ? narrow(value.text) : std::string();
}

bridge::Responder scheme_responder(ICoreWebView2WebResourceRequestedEventArgs* args, std::string allow_origin) {
  auto held = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args);
  ComPtr<ICoreWebView2Deferral> deferral;
  args->GetDeferral(deferral.put());
  return bridge::Responder([held, deferral, allow_origin](Answer outcome) {
    on_main_thread([held, deferral, allow_origin, outcome = std::move(outcome)] {
      if (outcome.ok()) {
        answer(held.get(), allow_origin, 200, "application/json",
               outcome.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      } else {
        refuse(held.get(), allow_origin, outcome.error().message);
      }
      if (deferral) deferral->Complete();
    });
  });
}

}  // namespace

void on_bridge_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args,
                       ICoreWebView2WebResourceRequest* request, const std::string& uri) {
  auto& shell = state();
  const std::string origin = header(request, L"Origin");
  const std::string& allow_origin = shell.core->allowed_origin();
  CoTaskText method;
  const std::string method_text =
      SUCCEEDED(request->get_Method(&method.text)) && method.text ? narrow(method.text) : "";
  const Window* window = shell.find(view);
  auto judged =
      shell.core->read_bridge_request({method_text, uri, origin, window ? &window->label : nullptr,
                                       window ? std::string_view(window->committed_address) : std::string_view()},
                                      [request] { return read_body(request); });
  if (const auto* refusal = std::get_if<BridgeRefusal>(&judged)) {
    return answer(args, allow_origin, refusal->status, "text/plain; charset=utf-8", refusal->text);
  }
  auto invocation = std::get<bridge::Invocation>(std::move(judged));
  invocation.responder = scheme_responder(args, allow_origin);
  shell.core->handle(std::move(invocation));
}

}  // namespace quenlor::shell::win32
