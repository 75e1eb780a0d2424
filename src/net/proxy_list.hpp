#pragma once
// The proxy texts of the Windows Internet settings, turned into what libcurl takes.

#include "net/system_proxy.hpp"

#include <string>
#include <string_view>

namespace quenlor::net {

// `proxies` as the settings (or an automatic configuration script) write it: one "host:port",
// or "scheme=host:port" entries separated by ';' or spaces, possibly with a "PROXY " or
// "DIRECT" form. The entry for the URL's scheme wins, then an entry without a scheme; none of
// them means direct. `bypass`: ';' or space separated host patterns; "<local>" (hosts without a
// dot), which libcurl cannot express, is left out, and "*.host" becomes "host", which libcurl
// matches with its subdomains. A proxy from these settings may ask for the user's Windows login.
ProxyChoice proxy_choice(std::string_view scheme, std::string_view proxies, std::string_view bypass);

}  // namespace quenlor::net
