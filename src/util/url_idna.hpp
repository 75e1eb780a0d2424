#pragma once
// The system-specific half of domain-to-ASCII: UTS #46 ToASCII of a domain that holds
// non-ASCII characters, with the options URLs use. Nullopt when the domain is invalid.

#include <optional>
#include <string>
#include <string_view>

namespace quenlor::util::url_detail {

std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace quenlor::util::url_detail
