// The page bridge's transports on WebView2: POST requests to the bridge scheme in its Windows form
// (http://quenlor-ipc.localhost/<command>), intercepted as web resource requests, and the web
// view's message channel (window.chrome.webview.postMessage), the pages' fallback. Each becomes
// an invocation for the shell core; the caller's window comes from the web view the request came
// through, its origins from the document the window committed and from the request, or, for a
// message, from the document that sent it and the run's token, never from the page's words. Each
// is handed to the shell core with a responder that answers on the same transport.
//
// A command settles its responder on whatever thread it runs; the answer is carried to the UI
// thread, where the request's deferral is completed. Answers given on the UI thread (rejections,
// the shell's own modules) are finished at once. WebView2 objects never leave the UI thread:
// a responder carries the number of its request, or the window and message it answers.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

namespace quenlor::shell::win32 {

namespace {

using platform::win32::co_task_text;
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
  if (FAILED(request->get_Headers(headers.put())) || !headers) return {};
  const auto value = co_task_text([&headers, name](wchar_t** out) { return headers->GetHeader(name, out); });
  return value ? narrow(value.get()) : std::string();
}

// The answer that sends the page to the message channel: without Access-Control-Allow-Origin the
// page's fetch() fails as a network error, and it sends the same call over the channel, which
// knows its sender and carries its words.
void refer_to_channel(ICoreWebView2WebResourceRequestedEventArgs* args) {
  respond(args, 403, {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}}, site::Bytes());
}

// The request says it carries a body: a length other than zero, or a POST with a content type
// (the page's own calls always send one, "{}" at the least).
bool declares_body(ICoreWebView2WebResourceRequest* request, const std::string& method) {
  const std::string length = header(request, L"Content-Length");
  if (!length.empty() && length.find_first_not_of('0') != std::string::npos) return true;
  return method == "POST" && !header(request, L"Content-Type").empty();
}

std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void finish_request(std::uint64_t number, const Answer& outcome) {
  auto& pending = state().pending_requests;
  const auto it = pending.find(number);
  if (it == pending.end()) return;
  const PendingRequest request = std::move(it->second);
  pending.erase(it);
  if (outcome.ok()) {
    answer(request.args.get(), request.allow_origin, 200, "application/json", json_text(outcome.value()));
  } else {
    refuse(request.args.get(), request.allow_origin, outcome.error().message);
  }
  if (request.deferral) request.deferral->Complete();
}

bridge::Responder scheme_responder(ICoreWebView2WebResourceRequestedEventArgs* args, std::string allow_origin) {
  auto& shell = state();
  const std::uint64_t number = ++shell.next_request;
  PendingRequest& request = shell.pending_requests[number];
  request.args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args);
  args->GetDeferral(request.deferral.put());
  request.allow_origin = std::move(allow_origin);
  return bridge::Responder([number](Answer outcome) {
    on_main_thread([number, outcome = std::move(outcome)] { finish_request(number, outcome); });
  });
}

// The channel's answer to message `id`: {"id", "ok", and "text" (the value as JSON) or "error"},
// posted only while the window still shows the site document that sent it (`document`): the
// numbers are the page's own, and a document that replaced the sender must not take its answer
// for one of its own calls, nor any other page read it.
void reply_on_channel(const std::string& label, std::uint64_t document, std::uint64_t id, const Answer& outcome) {
  Window* window = state().windows.find(label);
  if (!window || !window->view || window->document != document) return;
  const auto source = co_task_text([window](wchar_t** out) { return window->view->get_Source(out); });
  if (!source || !state().core->is_site_address(narrow(source.get()))) return;
  nlohmann::json reply = {{"id", id}, {"ok", outcome.ok()}};
  if (outcome.ok()) {
    reply["text"] = json_text(outcome.value());
  } else {
    reply["error"] = outcome.error().message;
  }
  window->view->PostWebMessageAsJson(
      platform::win32::widen(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)).c_str());
}

}  // namespace

void on_bridge_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args,
                       ICoreWebView2WebResourceRequest* request, const std::string& uri) {
  auto& shell = state();
  // The intercepted request does not always carry the Origin the caller check needs.
  const std::string origin = header(request, L"Origin");
  if (origin.empty()) return refer_to_channel(args);
  const std::string& allow_origin = shell.core->allowed_origin();
  const auto method = co_task_text([request](wchar_t** out) { return request->get_Method(out); });
  const std::string method_text = method ? narrow(method.get()) : "";
  const Window* window = shell.find(view);
  // WebView2 may hand over a POST without the body it sent: such a call goes over the channel
  // too, never run as if it had no arguments.
  bool body_lost = false;
  const auto read_whole_body = [request, &method_text, &body_lost]() -> Result<std::string> {
    auto body = read_body(request);
    if (body.ok() && body.value().empty() && declares_body(request, method_text)) {
      body_lost = true;
      return Failure{"the request arrived without its body"};
    }
    return body;
  };
  const auto refusal =
      shell.core->accept({method_text, uri, origin, window ? &window->label : nullptr,
                          window ? std::string_view(window->committed_address) : std::string_view()},
                         read_whole_body, [args, &allow_origin] { return scheme_responder(args, allow_origin); });
  if (body_lost) return refer_to_channel(args);
  if (refusal) answer(args, allow_origin, refusal->status, "text/plain; charset=utf-8", refusal->text);
}

void on_channel_message(ICoreWebView2* view, ICoreWebView2WebMessageReceivedEventArgs* args) {
  auto& shell = state();
  const Window* window = shell.find(view);
  if (!window) return;
  const auto source = co_task_text([args](wchar_t** out) { return args->get_Source(out); });
  const auto raw = source ? co_task_text([args](wchar_t** out) { return args->TryGetWebMessageAsString(out); })
                          : platform::win32::CoTaskString();
  if (!raw) return;
  // "<id> <token><message>": the id names the answer; the rest is judged by the shell core.
  const std::string text = narrow(raw.get());
  const auto space = text.find(' ');
  if (space == 0 || space == std::string::npos || space > 15 || text.find_first_not_of("0123456789") != space) {
    return;
  }
  const std::uint64_t id = std::stoull(text.substr(0, space));
  const std::string label = window->label;
  const std::uint64_t document = window->document;
  // The sending document, not the one the window shows now, must be a site page.
  if (!shell.core->is_site_address(narrow(source.get()))) {
    return reply_on_channel(label, document, id, Failure{"the message channel refused the message"});
  }
  shell.core->accept_message(
      label, std::string_view(text).substr(space + 1), bridge::Responder([label, document, id](Answer outcome) {
        on_main_thread(
            [label, document, id, outcome = std::move(outcome)] { reply_on_channel(label, document, id, outcome); });
      }));
}

}  // namespace quenlor::shell::win32
