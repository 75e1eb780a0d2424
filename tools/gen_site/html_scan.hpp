#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quenlor::gen {

// The pieces of an HTML fragment, as far as the generator needs to see them. Attribute values
// stay as written (entities undecoded).
struct TextToken {
  std::string text;
};
struct StartTag {
  std::string name;                                             // lower-case
  std::vector<std::pair<std::string, std::string>> attributes;  // names lower-case, in order
  bool self_closing = false;

  const std::string* attribute(std::string_view key) const;
  void set_attribute(std::string_view key, std::string value);
};
struct EndTag {
  std::string name;
};
struct CommentToken {
  std::string text;  // between "<!--" and "-->"
};
using HtmlToken = std::variant<TextToken, StartTag, EndTag, CommentToken>;

struct ScanResult {
  std::vector<HtmlToken> tokens;
  std::string error;  // empty when the fragment scanned cleanly
  int error_line = 0;
};

// Splits a fragment into tokens and checks that it is well formed: every tag closed by its
// own end tag in nesting order (void elements excepted), quotes and comments terminated.
// Line numbers in messages count from `first_line`, the fragment's first line in its file.
ScanResult scan_html(std::string_view fragment, int first_line = 1);
bool is_void_element(std::string_view name);
// The tag written back out, attributes double-quoted in their order.
std::string serialize(const StartTag& tag);

}  // namespace quenlor::gen
