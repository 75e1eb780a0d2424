// The private schemes in their Windows form. Site requests are resolved from the store and
// answered at once on the UI thread; bridge requests (POST, arguments in the body) become
// invocations answered later, when the command settles, through the request's deferral.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"
#include "site/resolver.hpp"

#include <shlwapi.h>

namespace quenlor::shell::win32 {
namespace {

using platform::win32::narrow;
using platform::win32::widen;

constexpr std::size_t kMaxBody = 64u << 20;

void respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status,
             const std::vector<site::HttpHeader>& headers, const site::Bytes& body) {
  std::wstring header_text;
  for (const auto& header : headers) {
    if (!site::is_sendable_header_value(header.value)) continue;
    header_text += widen(header.name) + L": " + widen(header.value) + L"\n";
  }
  ComPtr<IStream> stream;
  *stream.put() = SHCreateMemStream(body.empty() ? nullptr : body.data(), static_cast<UINT>(body.size()));
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const std::wstring reason = widen(site::reason_phrase(status));
  if (SUCCEEDED(state().environment->CreateWebResourceResponse(stream.get(), status, reason.c_str(),
                                                              header_text.c_str(), response.put()))) {
    args->put_Response(response.get());
  }
}

void respond_text(ICoreWebView2WebResourceRequestedEventArgs* args, int status, const std::string& allow_origin,
                  const std::string& content_type, const std::string& text) {
  respond(args, status,
          {{"Access-Control-Allow-Origin", allow_origin}, {"Content-Type", content_type}, {"Cache-Control", "no-store"}},
          site::Bytes(text.begin(), text.end()));
}

std::string read_body(ICoreWebView2WebResourceRequest* request) {
  ComPtr<IStream> stream;
  if (FAILED(request->get_Content(stream.put())) || !stream) return {};
  std::string body;
  char chunk[16384];
  ULONG got = 0;
  while (body.size() < kMaxBody && SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) body.append(chunk, got);
  return body;
}

std::string header(ICoreWebView2WebResourceRequest* request, const wchar_t* name) {
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  CoTaskText value;
  if (FAILED(request->get_Headers(headers.put())) || !headers || FAILED(headers->GetHeader(name, &value.text))) return {};
  return value.text ? narrow(value.text) : std::string();
}

std::string page_address(ICoreWebView2* view) {
  CoTaskText source;
  return SUCCEEDED(view->get_Source(&source.text)) && source.text ? narrow(source.text) : std::string();
}

// The command name: the path after the bridge's base, percent-decoded.
std::string command_of(const std::string& uri) {
  if (uri.rfind(kBridgeBase, 0) != 0) return {};
  std::string text = uri.substr(kBridgeBase.size());
  text = text.substr(0, text.find_first_of("?#"));
  std::wstring wide = widen(text);
  DWORD length = static_cast<DWORD>(wide.size());
  if (!wide.empty()) UrlUnescapeW(wide.data(), nullptr, &length, URL_UNESCAPE_INPLACE);
  return narrow(wide.c_str());
}

void on_bridge_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args,
                       ICoreWebView2WebResourceRequest* request, const std::string& uri) {
  auto& shell = state();
  const std::string request_origin = header(request, L"Origin");
  const std::string allow_origin = request_origin.empty() ? "*" : request_origin;
  CoTaskText method;
  request->get_Method(&method.text);
  if (!method.text || narrow(method.text) != "POST") {
    respond_text(args, 405, allow_origin, "text/plain; charset=utf-8", "the page bridge answers POST requests only");
    return;
  }
  const std::string command = command_of(uri);
  Window* window = shell.find(view);
  if (!window) {
    respond_text(args, 400, allow_origin, "text/plain; charset=utf-8", bridge::not_allowed_message(command));
    return;
  }
  auto arguments = nlohmann::json::parse(read_body(request), nullptr, false);
  if (arguments.is_discarded()) {
    respond_text(args, 400, allow_origin, "text/plain; charset=utf-8", "the arguments of " + command + " are not JSON");
    return;
  }
  ComPtr<ICoreWebView2Deferral> deferral;
  args->GetDeferral(deferral.put());
  auto held_args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args);
  bridge::Invocation invocation;
  invocation.command = command;
  invocation.args = std::move(arguments);
  // The caller's window is the web view the request came through; its origins are the
  // document's address and the request's Origin header, both in the private-scheme form.
  invocation.caller = bridge::Caller{window->label, window->label, bridge_origin(page_address(view)),
                                     bridge_origin(request_origin)};
  invocation.responder = bridge::Responder([held_args, deferral, allow_origin](Outcome<nlohmann::ordered_json> outcome) {
    state().app->post([held_args, deferral, allow_origin, outcome = std::move(outcome)] {
      if (const auto* value = std::get_if<nlohmann::ordered_json>(&outcome)) {
        respond_text(held_args.get(), 200, allow_origin, "application/json",
                     value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      } else {
        respond_text(held_args.get(), 400, allow_origin, "text/plain; charset=utf-8", std::get<Failure>(outcome).message);
      }
      deferral->Complete();
    });
  });
  shell.router->handle(std::move(invocation));
}

}  // namespace

void on_resource_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args) {
  auto& shell = state();
  ComPtr<ICoreWebView2WebResourceRequest> request;
  CoTaskText raw_uri;
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&raw_uri.text)) || !raw_uri.text) {
    return;
  }
  const std::string uri = narrow(raw_uri.text);
  if (uri.rfind(kBridgeBase, 0) == 0) return on_bridge_request(view, args, request.get(), uri);

  const Window* window = shell.find(view);
  site::RequestContext context;
  context.window_origin = window ? window->origin : std::string(bridge::kSiteOrigin);
  context.extra_headers = shell.context.config.security.extra_response_headers;
  const auto response = site::handle_site_request(*shell.context.site, site::to_scheme_form(uri), context);
  respond(args, response.status, response.headers, response.body);
}

}  // namespace quenlor::shell::win32
