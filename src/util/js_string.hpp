#pragma once
// Text placed into a script between single quotes.

#include <string>
#include <string_view>

namespace quenlor::util {

// The contents of a single-quoted script string literal that evaluates to `text` exactly.
// Quotes, backslashes, line terminators (including U+2028/U+2029) and other control characters
// are escaped, and "<" is written as \x3C so that no "</script>" or "<!--" appears in the
// output. Ill-formed UTF-8 is first replaced by U+FFFD.
std::string escape_js_single_quoted(std::string_view text);

}  // namespace quenlor::util
