#pragma once

#include "util/hex.hpp"

#include <string>
#include <string_view>

namespace quenlor::util {

// "%" and the byte's two digits.
inline void append_percent_escape(std::string& out, unsigned char byte, HexCase letters = HexCase::upper) {
  out.push_back('%');
  append_hex(out, byte, letters);
}

// Every byte for which `escaped(byte)` holds becomes "%XX"; the others are copied. Each caller
// names its own set: URL variables, page names and fragments escape different bytes.
template <typename Escaped>
std::string percent_encode(std::string_view text, Escaped escaped, HexCase letters = HexCase::upper) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (escaped(byte)) {
      append_percent_escape(out, byte, letters);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// Every "%" followed by two hexadecimal digits becomes that byte; any other "%" stays, and
// "+" stays "+". The result is bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view text);

}  // namespace quenlor::util
