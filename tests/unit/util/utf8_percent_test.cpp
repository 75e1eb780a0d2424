#include "util/percent.hpp"
#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace {

using quenlor::util::percent_decode;
using quenlor::util::utf8_lossy;

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
  // The literal for a, 0xFF, b is split because the hex escape would otherwise take the b as
  // another digit. In the last row F4 90 would lie above U+10FFFF, so no two bytes belong together
  // and four replacements come out.
  const std::pair<std::string, std::string> cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xE8\xAE\xAD\xE7\xBB\x83", "\xE8\xAE\xAD\xE7\xBB\x83"},  // valid text is untouched
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE4\xB8", "\xEF\xBF\xBD"},  // truncated sequence: one replacement
      {"\xE4\xB8"
       "x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: each byte
      {"\xF0\x9F\x93\x96", "\xF0\x9F\x93\x96"},
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(utf8_lossy(input), expected) << input;
}

TEST(PercentDecode, DecodesOnlyWellFormedEscapes) {
  // In %%41 the first percent sign is not followed by two hex digits and stays, then %41 gives A.
  // The %00 row builds its string by length, since one made from a literal would end at the null.
  const std::pair<std::string, std::string> cases[] = {{"index%2Ehtml", "index.html"},
                                                       {"index%2ehtml", "index.html"},
                                                       {"index%2xhtml", "index%2xhtml"},
                                                       {"a+b", "a+b"},
                                                       {"100%", "100%"},
                                                       {"%4", "%4"},
                                                       {"%%41", "%A"},
                                                       {"%E8%AE%AD", "\xE8\xAE\xAD"},
                                                       {"%00", std::string(1, '\0')}};
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(percent_decode(input), expected) << input;
}

// The caller's set decides which bytes are escaped; decoding gives back the text.
TEST(PercentEncode, EscapesTheCallersBytesInTheChosenCase) {
  const auto non_ascii = [](unsigned char c) { return c >= 0x80; };
  const auto spaces = [](unsigned char c) { return c == ' '; };
  EXPECT_EQ(quenlor::util::percent_encode("a b\xE8\xAE\xAD", non_ascii), "a b%E8%AE%AD");
  EXPECT_EQ(quenlor::util::percent_encode("a b\xE8\xAE\xAD", non_ascii, quenlor::util::HexCase::lower), "a b%e8%ae%ad");
  EXPECT_EQ(quenlor::util::percent_encode("a b\xE8", spaces), "a%20b\xE8");
  EXPECT_EQ(percent_decode(quenlor::util::percent_encode("a b\xE8\xAE\xAD", non_ascii)), "a b\xE8\xAE\xAD");
  const std::uint8_t digest[] = {0x00, 0x7F, 0xAB, 0xFF};
  EXPECT_EQ(quenlor::util::hex_encode(digest), "007fabff");
}

}  // namespace
