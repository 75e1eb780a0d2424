// The page bridge's two transports: POST requests to the bridge scheme and, as fallback, the
// script message channel. Each hands its message to the shell core with a responder that answers
// on the same transport; the caller's window comes from the web view the call arrived through, its
// origins from the document the window committed and from the request, never from the page's words.
//
// A command's threads: the transport (main thread) hands the message to the shell core, whose
// router starts the command on the runtime; the command settles its responder there, and the answer is
// posted back here, to the main thread, where the transport finishes the request. Answers given
// on the main thread (rejections, the shell's own modules) are finished at once.
#include "shell/gtk/schemes.hpp"
#include "shell/gtk/shell_state.hpp"

#include <libsoup/soup.h>

namespace quenlor::shell::gtk {

namespace {

using Answer = Result<nlohmann::ordered_json>;

// Runs `finish` on the main thread: now when already there, else through the event loop.
void on_main_thread(std::function<void()> finish) {
  if (std::this_thread::get_id() == state().main_thread) return finish();
  state().core->app()->post(std::move(finish));
}

std::string json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The body, read to one byte past the limit so that a larger one is refused, not cut.
Result<std::string> read_body(WebKitURISchemeRequest* request) {
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream) return body;
  char chunk[16384];
  while (body.size() <= bridge::kMaxMessageBytes) {
    GError* raw_error = nullptr;
    const gssize got = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, &raw_error);
    const GErrorPtr error(raw_error);
    if (error) return Failure{"the request body could not be read: " + to_string(error->message)};
    if (got <= 0) break;
    body.append(chunk, static_cast<std::size_t>(got));
  }
  return body;
}

void answer(WebKitURISchemeRequest* request, const std::string& allow_origin, int status, std::string content_type,
            std::string text) {
  finish_request(request, status,
                 {{"Access-Control-Allow-Origin", allow_origin},
                  {"Content-Type", std::move(content_type)},
                  {"Cache-Control", "no-store"}},
                 site::Bytes(text.begin(), text.end()));
}

void refuse(WebKitURISchemeRequest* request, const std::string& allow_origin, std::string text) {
  answer(request, allow_origin, 400, "text/plain; charset=utf-8", std::move(text));
}

bridge::Responder scheme_responder(WebKitURISchemeRequest* request, std::string allow_origin) {
  auto held = share_ref(request);
  return bridge::Responder([held, allow_origin = std::move(allow_origin)](Answer outcome) {
    on_main_thread([held, allow_origin, outcome = std::move(outcome)] {
      if (outcome.ok()) return answer(held.get(), allow_origin, 200, "application/json", json_text(outcome.value()));
      refuse(held.get(), allow_origin, outcome.error().message);
    });
  });
}

bridge::Responder channel_responder(WebKitScriptMessageReply* reply, JSCValue* value) {
  std::shared_ptr<WebKitScriptMessageReply> held_reply(GScriptReplyPtr(webkit_script_message_reply_ref(reply)));
  auto held_value = share_ref(value);
  return bridge::Responder([held_reply, held_value](Answer outcome) {
    on_main_thread([held_reply, held_value, outcome = std::move(outcome)] {
      if (!outcome.ok()) {
        return webkit_script_message_reply_return_error_message(held_reply.get(), outcome.error().message.c_str());
      }
      const auto json = json_text(outcome.value());
      GObjectPtr<JSCValue> text(jsc_value_new_string(jsc_value_get_context(held_value.get()), json.c_str()));
      webkit_script_message_reply_return_value(held_reply.get(), text.get());
    });
  });
}

gboolean on_channel_message(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer) {
  auto& shell = state();
  const Window* window = shell.find(content);
  const GCharPtr raw(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  if (!window) {
    webkit_script_message_reply_return_error_message(reply, "the message channel refused the message");
    return TRUE;
  }
  shell.core->accept_message(window->label, raw ? std::string_view(raw.get()) : std::string_view(),
                             channel_responder(reply, value));
  return TRUE;
}

}  // namespace

void on_bridge_request(WebKitURISchemeRequest* request, gpointer) {
  auto& shell = state();
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const std::string origin = headers ? to_string(soup_message_headers_get_one(headers, "Origin")) : "";
  const std::string& allow_origin = shell.core->allowed_origin();
  const std::string method = to_string(webkit_uri_scheme_request_get_http_method(request));
  const std::string address = to_string(webkit_uri_scheme_request_get_uri(request));
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const Window* window = view ? shell.find(view) : nullptr;
  const auto refusal = shell.core->accept(
      {method, address, origin, window ? &window->label : nullptr,
       window ? std::string_view(window->committed_address) : std::string_view()},
      [request] { return read_body(request); },
      [request, &allow_origin] { return scheme_responder(request, allow_origin); });
  if (refusal) answer(request, allow_origin, refusal->status, "text/plain; charset=utf-8", refusal->text);
}

void connect_message_channel(WebKitUserContentManager* content) {
  const std::string name(kMessageHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, name.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_channel_message), nullptr);
}

}  // namespace quenlor::shell::gtk
