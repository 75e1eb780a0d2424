/*
 * Decides with one table lookup whether a byte has to be percent-encoded in a given part of a URL.
 * The compiler fills the table through make_table, which combines set masks with add, and
 * in_encode_set then tests a single bit of the byte's entry. The table never changes at run time,
 * so lookups need no set-up call.
 */
#include "util/url_encode.hpp"

#include <array>
#include <string_view>

namespace quenlor::util::url_detail {

namespace {

using Table = std::array<unsigned char, 256>;

constexpr unsigned bit(EncodeSet set) { return 1u << static_cast<unsigned>(set); }

constexpr void add(Table& table, std::string_view bytes, unsigned bits) {
  for (const char c : bytes) table[static_cast<unsigned char>(c)] |= static_cast<unsigned char>(bits);
}

// One bit per set for each byte, built once at compile time.
constexpr Table make_table() {
  Table table{};
  const unsigned all = bit(EncodeSet::c0_control) | bit(EncodeSet::fragment) | bit(EncodeSet::query) |
                       bit(EncodeSet::special_query) | bit(EncodeSet::path) | bit(EncodeSet::userinfo) |
                       bit(EncodeSet::component);
  for (unsigned c = 0; c < 256; ++c) {
    if (c < 0x20 || c > 0x7E) table[c] = static_cast<unsigned char>(all);
  }
  // Each mask drops the sets that leave its characters alone: all is 127, from_fragment 126 and
  // from_query 124.
  const unsigned from_fragment = all & ~bit(EncodeSet::c0_control);
  const unsigned from_query = from_fragment & ~bit(EncodeSet::fragment);
  const unsigned from_path = bit(EncodeSet::path) | bit(EncodeSet::userinfo) | bit(EncodeSet::component);
  const unsigned from_userinfo = bit(EncodeSet::userinfo) | bit(EncodeSet::component);
  add(table, " \"<>", from_fragment);
  // The backtick belongs to neither query set, so from_fragment would be too wide here.
  add(table, "`", bit(EncodeSet::fragment) | from_path);
  add(table, "#", from_query);
  add(table, "'", bit(EncodeSet::special_query));
  add(table, "?^{}", from_path);
  add(table, "/:;=@[\\]|", from_userinfo);
  add(table, "$%&+,", bit(EncodeSet::component));
  return table;
}

constexpr Table table = make_table();

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) { return (table[byte] & bit(set)) != 0; }

}  // namespace quenlor::util::url_detail
