#pragma once
// Content types of site responses: a magic-number signature table tried in order, then a
// table keyed by the path's extension.

#include <cstdint>
#include <span>
#include <string_view>

namespace quenlor::site {

struct Signature {
  std::string_view content_type;
  std::string_view file_type;
  bool (*matches)(std::span<const std::uint8_t> body);
};

// The 96 signature rows in the order they are tried.
std::span<const Signature> signature_table();

// The first matching row, or nullptr.
const Signature* sniff(std::span<const std::uint8_t> body);

// By the text after the last "." of the path (the whole path without one); "text/html" otherwise.
std::string_view content_type_for_extension(std::string_view path);

// ".svg" paths by extension; otherwise a matching signature (other than "text/plain");
// otherwise the extension table.
std::string_view decide_content_type(std::span<const std::uint8_t> body, std::string_view path);

}  // namespace quenlor::site
