#pragma once
// IPv4 and IPv6 host addresses of the URL parser: parsing and canonical serialisation.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor::util::url_detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// True when the last dot-separated part of a domain looks like a number, which makes the
// whole domain an IPv4 address (or a failure).
bool ends_in_a_number(std::string_view domain);

// Accepts the legacy forms too: 1 to 4 parts, each decimal, octal ("0...") or hex ("0x...").
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
std::string serialize_ipv4(std::uint32_t address);

// The text between the brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view text);
std::string serialize_ipv6(const Ipv6Address& address);  // without brackets

}  // namespace quenlor::util::url_detail
