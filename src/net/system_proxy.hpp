#pragma once
// The proxy that the system's own settings give for a URL, where the system keeps settings that
// libcurl does not read by itself. On Linux the settings are the proxy environment variables,
// which libcurl reads, so there is nothing to add; on Windows they are the user's Internet
// settings (a fixed proxy with its bypass list, an automatic configuration script, or
// automatic detection).

#include <optional>
#include <string>

namespace quenlor::net {

struct ProxyChoice {
  std::string proxy;     // libcurl's proxy text ("host:port"); empty: go direct
  std::string no_proxy;  // libcurl's no-proxy list (comma-separated), may be empty
  // The proxy may ask for Windows login (Negotiate or NTLM, as company proxies do): libcurl
  // answers with the logged-on user's credentials through the system.
  bool logon_credentials = false;
};

// Nullopt: the system has nothing to say beyond what libcurl reads itself.
std::optional<ProxyChoice> system_proxy_for(const std::string& url);

}  // namespace quenlor::net
