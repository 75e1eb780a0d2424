#pragma once
// The site request resolver: request URI -> entry key -> file, with the fallback chain,
// the key rule and the content-type rule, and the response the scheme handler sends.

#include "site/site_source.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quenlor::site {

inline constexpr std::string_view kSiteScheme = "quenlor";

struct Resolved {
  std::string key;  // the entry that answered
  Bytes body;
  std::string content_type;
};

struct NotFound {
  std::string path;
};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct SiteResponse {
  int status = 200;
  std::vector<HttpHeader> headers;  // in the order they are sent
  Bytes body;
};

// What a site answer carries besides the entry: it depends on the window that asked.
struct ServeSettings {
  std::string_view scheme = kSiteScheme;
  std::string window_origin;  // for Access-Control-Allow-Origin
  std::vector<std::pair<std::string, std::string>> extra_headers;
  std::string content_security_policy;  // sent with every file when not empty
};

// A web-view URL in the http form ("http://quenlor.localhost/a") rewritten to the
// private-scheme form ("quenlor://localhost/a").
std::string to_scheme_form(std::string_view uri, std::string_view scheme = kSiteScheme);

// The path of a private-scheme URI: query and fragment cut off; empty for another host.
std::string extract_path(std::string_view uri, std::string_view scheme = kSiteScheme);

// The entry key of a path (without its leading "/"): segments split at "/" and "\",
// empty and "." segments dropped, ".." kept as it is.
std::string entry_key(std::string_view path);

// Resolves a request path: the key, then ".html", then "/index.html", then the home page.
std::variant<Resolved, NotFound> resolve(const SiteSource& source, std::string_view path);

// The whole answer to one request of the private scheme.
SiteResponse handle_site_request(const SiteSource& source, std::string_view uri, const ServeSettings& settings);

// The standard reason phrase of a status code ("OK" for a code without one).
std::string_view reason_phrase(int status);

// Whether a header value may be passed to the web view (tab and 0x20-0x7E only).
bool is_sendable_header_value(std::string_view value);

}  // namespace quenlor::site
