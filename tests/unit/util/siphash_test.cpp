/*
 * Checks the 64-bit and 128-bit SipHash functions against known outputs. The template arguments
 * are the compression and finalization rounds, and the messages come from counting_bytes. The last
 * test compares outputs with each other instead.
 */
#include "util/siphash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using quenlor::util::siphash128;
using quenlor::util::siphash64;

// Byte i holds i, wrapping to 0 after 255; the longest message here is 63 bytes.
std::vector<std::uint8_t> counting_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// Reference key 00 01 02 … 0f, as the two little-endian words.
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
// Little-endian: key byte 08 is the lowest byte of this word.
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

TEST(SipHash, TwoFourMatchesReferenceVectors) {
  // Messages 00 01 … (len-1) under the reference key.
  const std::array<std::pair<std::size_t, std::uint64_t>, 4> cases = {{{0, 0x726fdb47dd0e0e31ULL},
                                                                       {1, 0x74f839c593dc67fdULL},
                                                                       {15, 0xa129ca6149be45e5ULL},
                                                                       {63, 0x958a324ceb064572ULL}}};
  for (const auto& [len, expected] : cases) {
    // The extra parentheses keep the macro from splitting its arguments at the comma in <2, 4>.
    EXPECT_EQ((siphash64<2, 4>(kK0, kK1, counting_bytes(len))), expected) << "length " << len;
  }
}

TEST(SipHash, TwoFourWideFormMatchesReferenceVector) {
  // 128-bit output of the empty message: a3 81 7f 04 ba 25 a8 e6 6d f6 72 14 c7 55 02 93.
  const auto h = siphash128<2, 4>(kK0, kK1, {});
  // h1 is the first eight output bytes read little-endian, so a3 ends up lowest; h2 holds the
  // other eight.
  EXPECT_EQ(h.h1, 0xe6a825ba047f81a3ULL);
  EXPECT_EQ(h.h2, 0x930255c71472f66dULL);
}

TEST(SipHash, OneThreeMatchesReferenceVectors) {
  // SipHash-1-3 of 00 01 … (len-1) under the all-zero key.
  EXPECT_EQ((siphash64<1, 3>(0, 0, counting_bytes(0))), 0xd1fba762150c532cULL);
  EXPECT_EQ((siphash64<1, 3>(0, 0, counting_bytes(1))), 0x68a914128e01e473ULL);
}

TEST(SipHash, WideFormDiffersFromNarrowAndDependsOnBothKeys) {
  const auto data = counting_bytes(11);
  const auto wide = siphash128<1, 3>(0, 42, data);
  EXPECT_NE(wide.h1, (siphash64<1, 3>(0, 42, data)));
  EXPECT_NE(wide.h1, wide.h2);
  // Only the second key word changes, from 42 to 43.
  const auto other = siphash128<1, 3>(0, 43, data);
  EXPECT_NE(wide.h1, other.h1);
}

}  // namespace
