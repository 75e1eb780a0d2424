#pragma once
// The head of an HTTP/1.x request as the development server needs it: method and target, and
// what decides how the body is passed over and whether the connection stays open.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor::serve {

struct RequestHead {
  std::string method;
  std::string target;  // as sent: path and query, still percent-encoded
  bool http10 = false;
  bool wants_close = false;
  bool wants_keep_alive = false;
  bool chunked = false;
  std::optional<std::uint64_t> length;
};

// Parses `text` (the head without its blank line); nothing when it is not a request.
std::optional<RequestHead> parse_request_head(std::string_view text);

}  // namespace quenlor::serve
