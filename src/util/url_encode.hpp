#pragma once
// The percent-encode sets of the URL parser. Works on bytes: every non-ASCII byte of UTF-8
// text belongs to every set, so encoding byte by byte equals encoding code point by code point.

#include "util/percent.hpp"

#include <array>
#include <string>
#include <string_view>

namespace quenlor::util::url_detail {

// Each set contains the one before it, except that path leaves out special_query's "'".
enum class EncodeSet : unsigned char { c0_control, fragment, query, special_query, path, userinfo, component };

namespace encode_table {

using Table = std::array<unsigned char, 256>;

inline constexpr unsigned bit(EncodeSet set) { return 1u << static_cast<unsigned>(set); }

inline constexpr void add(Table& table, std::string_view bytes, unsigned bits) {
  for (const char c : bytes)
    table[static_cast<unsigned char>(c)] |= static_cast<unsigned char>(bits);
}

// One bit per set for each byte, built once at compile time.
inline constexpr Table make_table() {
  Table table{};
  const unsigned all = bit(EncodeSet::c0_control) | bit(EncodeSet::fragment) | bit(EncodeSet::query) |
                       bit(EncodeSet::special_query) | bit(EncodeSet::path) | bit(EncodeSet::userinfo) |
                       bit(EncodeSet::component);
  for (unsigned c = 0; c < 256; ++c) {
    if (c < 0x20 || c > 0x7E) table[c] = static_cast<unsigned char>(all);
  }
  const unsigned from_fragment = all & ~bit(EncodeSet::c0_control);
  const unsigned from_query = from_fragment & ~bit(EncodeSet::fragment);
  const unsigned from_path = bit(EncodeSet::path) | bit(EncodeSet::userinfo) | bit(EncodeSet::component);
  const unsigned from_userinfo = bit(EncodeSet::userinfo) | bit(EncodeSet::component);
  add(table, " \"<>", from_fragment);
  add(table, "`", bit(EncodeSet::fragment) | from_path);
  add(table, "#", from_query);
  add(table, "'", bit(EncodeSet::special_query));
  add(table, "?^{}", from_path);
  add(table, "/:;=@[\\]|", from_userinfo);
  add(table, "$%&+,", bit(EncodeSet::component));
  return table;
}

inline constexpr Table table = make_table();

}  // namespace encode_table

inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (encode_table::table[byte] & encode_table::bit(set)) != 0;
}

inline void percent_encode_append(std::string& out, unsigned char byte, EncodeSet set) {
  if (in_encode_set(byte, set)) {
    append_percent_escape(out, byte);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

// Runs of bytes outside the set are copied whole.
inline void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t j = i;
    while (j < bytes.size() && !in_encode_set(static_cast<unsigned char>(bytes[j]), set))
      ++j;
    out.append(bytes.data() + i, j - i);
    if (j < bytes.size()) percent_encode_append(out, static_cast<unsigned char>(bytes[j++]), set);
    i = j;
  }
}

}  // namespace quenlor::util::url_detail
