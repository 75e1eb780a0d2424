// The site scheme in its Windows form (http://quenlor.localhost/…), answered from the site store
// at once on the UI thread; the bridge scheme's requests go to bridge_transport.cpp.
#include "platform/win32/utf16.hpp"
#include "shell/win32/shell_state.hpp"

#include <shlwapi.h>

namespace quenlor::shell::win32 {

using platform::win32::narrow;
using platform::win32::widen;

// Builds the answer through the current environment and attaches it to `args`. With no
// environment, or when the response cannot be created, `args` is left untouched.
void respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status, const std::vector<site::HttpHeader>& headers,
             const site::Bytes& body) {
  std::wstring header_text;
  for (const auto& header : headers) {
    // A refused value drops only its own header; the others and the body still go out.
    if (!site::is_sendable_header_value(header.value)) continue;
    // WebView2 takes all headers as one text, a line each: `Content-Type` with `text/html` adds
    // `Content-Type: text/html` and a newline.
    header_text += widen(header.name) + L": " + widen(header.value) + L"\n";
  }
  // The stream copies the bytes, so `body` need not outlive this call. It arrives already holding
  // one reference, stored through `put()` without another AddRef.
  ComPtr<IStream> stream;
  *stream.put() = SHCreateMemStream(body.empty() ? nullptr : body.data(), static_cast<UINT>(body.size()));
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const std::wstring reason = widen(site::reason_phrase(status));
  if (state().environment && SUCCEEDED(state().environment->CreateWebResourceResponse(
                                 stream.get(), status, reason.c_str(), header_text.c_str(), response.put()))) {
    args->put_Response(response.get());
  }
}

void on_resource_request(ICoreWebView2* view, ICoreWebView2WebResourceRequestedEventArgs* args) {
  auto& shell = state();
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  const auto raw_uri = platform::win32::co_task_text([&request](wchar_t** out) { return request->get_Uri(out); });
  if (!raw_uri) return;
  const std::string uri = narrow(raw_uri.get());
  // Tested before the site store is consulted, since whatever passes this line is served as a site
  // request.
  if (uri.starts_with(kBridgeBase)) return on_bridge_request(view, args, request.get(), uri);

  site::ServeSettings settings;
  settings.window_origin = shell.core->allowed_origin();
  settings.extra_headers = shell.core->context().config.security.extra_response_headers;
  settings.content_security_policy = shell.core->context().config.security.content_security_policy;
  // `site` is dereferenced unchecked because `run()` refuses to start without a store.
  const auto response = site::handle_site_request(*shell.core->context().site, site::to_scheme_form(uri), settings);
  respond(args, response.status, response.headers, response.body);
}

}  // namespace quenlor::shell::win32
