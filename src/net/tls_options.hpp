#pragma once
// What the TLS library under libcurl needs told beyond libcurl's defaults.

namespace quenlor::net {

// CURLOPT_SSL_OPTIONS bits for every connection (0: none). On Schannel (Windows) revocation is
// checked where it can be and not required where the network blocks the check (school and
// company networks, TLS-inspecting proxies), as the system's own clients do; otherwise those
// users could never update. OpenSSL (Linux) checks no revocation by default.
long tls_ssl_options();

}  // namespace quenlor::net
