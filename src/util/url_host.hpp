#pragma once
// Host parsing of the URL parser: IPv6 literals, opaque hosts of non-special URLs, and domains
// (IDNA to ASCII, then IPv4 when the domain ends in a number).

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quenlor::util::url_detail {

// The serialised host ("[...]" for IPv6, dotted decimal for IPv4).
Result<std::string> parse_host(std::string_view input, bool is_opaque);

// UTS #46 ToASCII as URLs use it (non-transitional, no hyphen or DNS length checks).
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace quenlor::util::url_detail
