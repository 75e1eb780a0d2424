// The page bridge's two transports: POST requests to the bridge scheme and, as fallback, the
// script message channel. The caller's window comes from the web view the call arrived through,
// its origins from the web view's document and from the request, never from the page's words.
#include "shell/gtk/scheme_response.hpp"
#include "shell/gtk/shell_state.hpp"

#include <libsoup/soup.h>

namespace quenlor::shell::gtk {

namespace {

constexpr std::size_t kMaxBody = 64u << 20;

std::string read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return {};
  GObjectPtr<GInputStream> owned(stream);
  std::string body;
  char chunk[16384];
  while (body.size() < kMaxBody) {
    const gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (got <= 0) break;
    body.append(chunk, static_cast<std::size_t>(got));
  }
  return body;
}

std::string command_of(const char* uri) {
  const std::string prefix = std::string(kBridgeScheme) + "://localhost/";
  std::string text = uri ? uri : "";
  if (text.rfind(prefix, 0) != 0) return {};
  text = text.substr(prefix.size());
  text = text.substr(0, text.find_first_of("?#"));
  GCharPtr decoded(g_uri_unescape_string(text.c_str(), nullptr));
  return decoded ? std::string(decoded.get()) : std::string();
}

void answer(WebKitURISchemeRequest* request, const std::string& allow_origin, int status, std::string content_type,
            std::string text) {
  finish_request(request, status,
                 {{"Access-Control-Allow-Origin", allow_origin},
                  {"Content-Type", std::move(content_type)},
                  {"Cache-Control", "no-store"}},
                 site::Bytes(text.begin(), text.end()));
}

bridge::Responder scheme_responder(WebKitURISchemeRequest* request, std::string allow_origin) {
  auto held = std::shared_ptr<WebKitURISchemeRequest>(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
                                                      g_object_unref);
  return bridge::Responder([held, allow_origin](Outcome<nlohmann::ordered_json> outcome) {
    state().app->post([held, allow_origin, outcome = std::move(outcome)] {
      if (const auto* value = std::get_if<nlohmann::ordered_json>(&outcome)) {
        answer(held.get(), allow_origin, 200, "application/json",
               value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      } else {
        answer(held.get(), allow_origin, 400, "text/plain; charset=utf-8", std::get<Failure>(outcome).message);
      }
    });
  });
}

std::string page_origin(WebKitWebView* view) { return origin_of(to_string(webkit_web_view_get_uri(view))); }

gboolean on_channel_message(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer) {
  auto& shell = state();
  Window* window = shell.find(content);
  GCharPtr raw(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  const std::string text = raw ? std::string(raw.get()) : std::string();
  if (!window || shell.channel_token.empty() || text.rfind(shell.channel_token, 0) != 0) {
    webkit_script_message_reply_return_error_message(reply, "the message channel refused the message");
    return TRUE;
  }
  const auto message = nlohmann::json::parse(text.substr(shell.channel_token.size()), nullptr, false);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "the message is not an invocation");
    return TRUE;
  }
  const auto origin = page_origin(window->view);
  bridge::Invocation invocation;
  invocation.command = message["cmd"].get<std::string>();
  invocation.args = message.contains("args") ? message["args"] : nlohmann::json::object();
  // The channel is reachable only from the document's own script world, so the document's
  // origin is the request's origin too.
  invocation.caller = bridge::Caller{window->label, window->label, origin, origin};

  auto held_reply = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply),
                                                              webkit_script_message_reply_unref);
  auto held_value = std::shared_ptr<JSCValue>(static_cast<JSCValue*>(g_object_ref(value)), g_object_unref);
  invocation.responder = bridge::Responder([held_reply, held_value](Outcome<nlohmann::ordered_json> outcome) {
    state().app->post([held_reply, held_value, outcome = std::move(outcome)] {
      if (const auto* result = std::get_if<nlohmann::ordered_json>(&outcome)) {
        const auto json = result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        JSCValue* answer_value = jsc_value_new_string(jsc_value_get_context(held_value.get()), json.c_str());
        webkit_script_message_reply_return_value(held_reply.get(), answer_value);
        g_object_unref(answer_value);
      } else {
        webkit_script_message_reply_return_error_message(held_reply.get(), std::get<Failure>(outcome).message.c_str());
      }
    });
  });
  shell.router->handle(std::move(invocation));
  return TRUE;
}

}  // namespace

void on_bridge_request(WebKitURISchemeRequest* request, gpointer) {
  auto& shell = state();
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const std::string request_origin = headers ? to_string(soup_message_headers_get_one(headers, "Origin")) : "";
  const std::string allow_origin = request_origin.empty() ? "*" : request_origin;
  const std::string method = to_string(webkit_uri_scheme_request_get_http_method(request));
  if (method != "POST") {
    answer(request, allow_origin, 405, "text/plain; charset=utf-8", "the page bridge answers POST requests only");
    return;
  }
  const auto command = command_of(webkit_uri_scheme_request_get_uri(request));
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  Window* window = view ? shell.find(view) : nullptr;
  if (!window) {
    answer(request, allow_origin, 400, "text/plain; charset=utf-8", bridge::not_allowed_message(command));
    return;
  }
  auto args = nlohmann::json::parse(read_body(request), nullptr, false);
  if (args.is_discarded()) {
    answer(request, allow_origin, 400, "text/plain; charset=utf-8", "the arguments of " + command + " are not JSON");
    return;
  }
  bridge::Invocation invocation;
  invocation.command = command;
  invocation.args = std::move(args);
  invocation.caller = bridge::Caller{window->label, window->label, page_origin(view), request_origin};
  invocation.responder = scheme_responder(request, allow_origin);
  shell.router->handle(std::move(invocation));
}

void connect_message_channel(WebKitUserContentManager* content) {
  const std::string name(kMessageHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, name.c_str(), nullptr);
  const std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_channel_message), nullptr);
}

}  // namespace quenlor::shell::gtk
