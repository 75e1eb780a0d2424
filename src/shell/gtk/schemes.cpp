// The site scheme, answered from the site store on the main thread, and the registration of the
// bridge scheme.
#include "shell/gtk/schemes.hpp"
#include "shell/gtk/shell_state.hpp"

#include <libsoup/soup.h>

namespace quenlor::shell::gtk {

namespace {

// The answer is complete before this returns: the store is read and finish_request called in the
// same main-loop turn. The settings are rebuilt from the core's context for each request.
void on_site_request(WebKitURISchemeRequest* request, gpointer) {
  auto& shell = state();
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  site::ServeSettings settings;
  settings.window_origin = shell.core->allowed_origin();
  settings.extra_headers = shell.core->context().config.security.extra_response_headers;
  settings.content_security_policy = shell.core->context().config.security.content_security_policy;
  // A null address is resolved as an empty one, so the request still gets a response and is never
  // left pending.
  auto response =
      site::handle_site_request(*shell.core->context().site, site::to_scheme_form(uri ? uri : ""), settings);
  finish_request(request, response.status, response.headers, std::move(response.body));
}

// Runs when the last reference to the GBytes goes, which can be long after finish_request has
// returned.
void free_bytes(gpointer bytes) { delete static_cast<site::Bytes*>(bytes); }

}  // namespace

void finish_request(WebKitURISchemeRequest* request, int status, const std::vector<site::HttpHeader>& headers,
                    site::Bytes body) {
  // Read before the move below, which leaves `body` without its contents.
  const auto size = static_cast<gint64>(body.size());
  // The body moves to the heap because WebKit reads the stream after this function returns. The
  // GBytes points into this buffer without copying it, so the buffer must not change or be freed
  // before free_bytes runs.
  auto* owned = new site::Bytes(std::move(body));
  const GBytesPtr bytes(g_bytes_new_with_free_func(owned->data(), owned->size(), free_bytes, owned));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  const std::string reason(site::reason_phrase(status));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason.c_str());

  // Owned here until the response takes it below: a return added in between would have to unref
  // it.
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& header : headers) {
    if (!site::is_sendable_header_value(header.value)) continue;
    // Content-Type goes into the header set as well: fetch() sees only the header set.
    if (g_ascii_strcasecmp(header.name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response.get(), header.value.c_str());
    }
    // Appending keeps repeated names: two headers of the same name both reach the web view.
    soup_message_headers_append(soup_headers, header.name.c_str(), header.value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes the header set
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Must run before any web view loads an address of these schemes: run() calls it before the main
// loop starts, and on_ready creates the windows from inside that loop.
void register_schemes(WebKitWebContext* context) {
  const std::string site_scheme(site::kSiteScheme);
  const std::string bridge_scheme(kBridgeScheme);
  webkit_web_context_register_uri_scheme(context, site_scheme.c_str(), on_site_request, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, bridge_scheme.c_str(), on_bridge_request, nullptr, nullptr);
}

}  // namespace quenlor::shell::gtk
