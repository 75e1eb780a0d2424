#pragma once
// Absolute URLs as the HTTP client understands them.

#include "util/result.hpp"

#include <string>
#include <string_view>

namespace quenlor::net {

struct ParsedUrl {
  std::string text;    // the normalised URL
  std::string scheme;  // lower case, without ":"
};

// Parses `text` as an absolute URL; the failure names the text and the parser's reason.
Result<ParsedUrl> parse_absolute_url(std::string_view text);

}  // namespace quenlor::net
