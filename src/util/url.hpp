#pragma once
// A URL parser that follows the WHATWG URL standard (UTF-8 only), used wherever the reader
// has to turn outside text into an address it can load.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace quenlor::util {

// The texts a failed parse carries; each failure of the standard maps to the most fitting one.
namespace url_error {
inline constexpr std::string_view empty_host = "empty host";
inline constexpr std::string_view invalid_domain = "invalid international domain name";
inline constexpr std::string_view invalid_port = "invalid port number";
inline constexpr std::string_view invalid_ipv4 = "invalid IPv4 address";
inline constexpr std::string_view invalid_ipv6 = "invalid IPv6 address";
inline constexpr std::string_view invalid_domain_character = "invalid domain character";
inline constexpr std::string_view relative_without_base = "relative URL without a base";
inline constexpr std::string_view relative_with_opaque_base = "relative URL with a cannot-be-a-base base";
// Only a host setter can meet this one; parsing alone never does.
inline constexpr std::string_view set_host_on_opaque = "a cannot-be-a-base URL doesn\u2019t have a host to set";
inline constexpr std::string_view too_long = "URLs more than 4 GB are not supported";
}  // namespace url_error

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username, password;
  std::optional<std::string> host;    // serialised: "[::1]" for IPv6, "" for an empty host
  std::optional<std::uint16_t> port;  // absent when it is the scheme's default port
  std::vector<std::string> path_segments;
  bool opaque_path = false;  // a cannot-be-a-base URL: the path is opaque_path_text
  std::string opaque_path_text;
  std::optional<std::string> query, fragment;  // without "?" / "#"

  bool is_special() const;
  std::string href() const;
  std::string pathname() const;
  std::string origin() const;  // "scheme://host[:port]" for a tuple origin, "null" otherwise
};

// Parses `input` against `base` (nullptr for an absolute URL).
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The scheme's default port, if it is a special scheme that has one.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

}  // namespace quenlor::util
