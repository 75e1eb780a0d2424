#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quenlor::util {

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::span<const std::uint8_t> bytes);

// The bytes as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD
// (the WHATWG "decode" replacement rule). Valid input comes back byte for byte.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);

inline std::string utf8_lossy(std::string_view text) {
  return utf8_lossy(std::span{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// `text` whole when it has at most `most_bytes` bytes and `most_lines` lines; otherwise its
// beginning, cut between characters and before the line break that would pass the line limit,
// then "…". What a dialog shows of a text that comes from outside.
std::string utf8_beginning(std::string_view text, std::size_t most_bytes, std::size_t most_lines);

}  // namespace quenlor::util
