#pragma once
// A blocking HTTPS GET over libcurl. Certificates and host names are checked against the
// system's trusted roots (plus the build's extra CA, if any); the proxy comes from the usual
// environment variables (https_proxy, all_proxy, no_proxy); redirects are followed over the
// allowed schemes only. Every call builds its own connection: nothing is shared or reused.

#include "util/result.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenlor::net {

struct ClientOptions {
  std::string user_agent;  // empty: no User-Agent header
  std::string accept;      // empty: "*/*"
  // Limits: until the response's status line and headers have arrived, and then for the
  // whole body. Absent: no limit.
  std::optional<std::chrono::milliseconds> response_timeout;
  std::optional<std::chrono::milliseconds> body_timeout;
  // The safety switches; all off unless a setting turns them on.
  bool allow_plain_http = false;
  bool accept_invalid_certificates = false;
  bool accept_invalid_hostnames = false;
  // PEM text of CA certificates trusted in addition to the system roots. Absent: the CA file
  // compiled into this build (none in a release build).
  std::optional<std::string> extra_ca_pem;
};

struct Response {
  long status = 0;
  std::string body;
  bool is_success() const { return status >= 200 && status <= 299; }
};

// Sends one GET of `url` and reads the whole body. A failure is a transport failure (no
// connection, TLS, time limit, broken body); its text names the URL. Any status is a Response.
Result<Response> http_get(const std::string& url, const ClientOptions& options);

// "HTTP status 404 Not Found for url (…)": the text for a response outside 200–299.
std::string status_error_text(long status, const std::string& url);

}  // namespace quenlor::net
