#pragma once
// Text placed into a script as a string literal: the one escaper of every script the program
// writes into a page.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenlor::util {

// The contents of a single-quoted script string literal that evaluates to `text` exactly.
// Quotes, backslashes, line terminators (including U+2028/U+2029) and other control characters
// are escaped, and "<" is written as \x3C so that no "</script>" or "<!--" appears in the
// output. Ill-formed UTF-8 is first replaced by U+FFFD.
std::string escape_js_single_quoted(std::string_view text);

// `text` as a complete single-quoted script string literal.
std::string js_string(std::string_view text);

// A script text with each "@NAME@" replaced by its value, a complete script expression (such as
// one that js_string made). The program's page scripts are .js files filled this way.
std::string fill_script(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& values);

}  // namespace quenlor::util
