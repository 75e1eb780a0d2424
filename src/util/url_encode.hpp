#pragma once
// The percent-encode sets of the URL parser. Works on bytes: every non-ASCII byte of UTF-8
// text belongs to every set, so encoding byte by byte equals encoding code point by code point.

#include <string>
#include <string_view>

namespace quenlor::util::url_detail {

// Ordered so that each set contains the ones before it (except special_query vs path).
enum class EncodeSet : unsigned char { c0_control, fragment, query, special_query, path, userinfo, component };

bool in_encode_set(unsigned char byte, EncodeSet set);

inline void percent_encode_append(std::string& out, unsigned char byte, EncodeSet set) {
  static constexpr char hex[] = "0123456789ABCDEF";
  if (in_encode_set(byte, set)) {
    out.push_back('%');
    out.push_back(hex[byte >> 4]);
    out.push_back(hex[byte & 0xF]);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

inline void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
  for (const char c : bytes) percent_encode_append(out, static_cast<unsigned char>(c), set);
}

}  // namespace quenlor::util::url_detail
