/*
 * Returns nullopt for any URL, so libcurl's own proxy handling applies.
 */
#include "net/system_proxy.hpp"

namespace quenlor::net {

std::optional<ProxyChoice> system_proxy_for(const std::string&) { return std::nullopt; }

}  // namespace quenlor::net
