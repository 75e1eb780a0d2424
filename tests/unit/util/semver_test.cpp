/*
 * Checks version parsing, its canonical text and two orderings. The comparison operators follow
 * precedence, which ignores the build part, while compare_with_build uses that part to break ties.
 * Most tests go through must_parse, so a text that unexpectedly fails to parse is reported by
 * name.
 */
#include "util/semver.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using quenlor::Failure;
using quenlor::util::SemVer;

// ADD_FAILURE does not stop the test, so a default SemVer is returned and the remaining cases
// still run.
SemVer must_parse(const std::string& text) {
  auto parsed = SemVer::parse(text);
  if (!parsed.ok()) ADD_FAILURE() << text << ": " << parsed.error().message;
  return parsed.ok() ? parsed.value() : SemVer{};
}

TEST(SemVer, ParsesAndWritesCanonicalText) {
  // Each text must come back unchanged. The last one has the largest 64-bit number, 2^64 - 1, as
  // its major part.
  const std::string cases[] = {"0.0.0",
                               "1.2.3",
                               "31.36.0",
                               "1.0.0-alpha",
                               "1.0.0-alpha.1",
                               "1.0.0-0.3.7",
                               "1.0.0-x.7.z.92",
                               "1.0.0+20130313144700",
                               "1.0.0-beta+exp.sha.5114f85",
                               "1.0.0+21AF26D3----117B344092BD",
                               "1.0.0-x-y-z.--",
                               "18446744073709551615.0.0"};
  for (const auto& text : cases)
    EXPECT_EQ(must_parse(text).to_string(), text);
  const SemVer v = must_parse("1.2.3-rc.1+build.7");
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 2u);
  EXPECT_EQ(v.patch, 3u);
  EXPECT_EQ(v.pre_release, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v.build, (std::vector<std::string>{"build", "7"}));
}

TEST(SemVer, RejectsMalformedTextWithAMessage) {
  // 18446744073709551616 is 2^64, one more than a part can hold, and must be refused rather than
  // wrap to 0.
  const std::string cases[] = {
      "",           "1",      "1.2",    "1.2.3.4", "v1.2.3",     "V1.2.3",   "01.2.3",
      "1.02.3",     "1.2.03", "1.2.3-", "1.2.3+",  "1.2.3-a..b", "1.2.3-01", "1.2.3-a_b",
      "1.2.3+a..b", " 1.2.3", "1.2.3 ", "1.2.-3",  "a.b.c",      "1..3",     "18446744073709551616.0.0",
      "1.2.3-é"};
  for (const auto& text : cases) {
    auto parsed = SemVer::parse(text);
    // Has to be fatal, since the next line reads the error.
    ASSERT_TRUE(!parsed.ok()) << text;
    EXPECT_NE(parsed.error().message.find("invalid version"), std::string::npos) << text;
  }
  EXPECT_TRUE(SemVer::parse("1.2.3+001").ok());  // build ids may lead with 0
}

TEST(SemVer, PrecedenceFollowsTheStandardChain) {
  // Each is lower than the next.
  const std::string chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                               "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                               "1.1.0",       "2.0.0",         "10.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    // Compares every pair, 66 for the 12 entries, and not just neighbours, so a break in
    // transitivity shows as well.
    for (std::size_t j = i + 1; j < std::size(chain); ++j) {
      EXPECT_LT(must_parse(chain[i]), must_parse(chain[j])) << chain[i] << " < " << chain[j];
      EXPECT_GT(must_parse(chain[j]), must_parse(chain[i]));
    }
  }
  // Numeric identifiers of any length compare as numbers.
  EXPECT_LT(must_parse("1.0.0-99999999999999999999"), must_parse("1.0.0-100000000000000000000"));
}

TEST(SemVer, BuildPartIsIgnoredByPrecedenceButBreaksTiesInTheTotalOrder) {
  const SemVer plain = must_parse("31.36.0");
  const SemVer built = must_parse("31.36.0+2");
  // The two operators disagree on purpose: <=> gives equal while == still sees the build part, so
  // neither can stand in for the other.
  EXPECT_TRUE(plain <=> built == 0);
  EXPECT_FALSE(plain == built);
  using quenlor::util::compare_with_build;
  // No build part sorts below any build part.
  EXPECT_EQ(compare_with_build(plain, built), std::strong_ordering::less);
  // Numeric identifiers compare as numbers: 2 comes before 10, though as text it would not.
  EXPECT_EQ(compare_with_build(built, must_parse("31.36.0+10")), std::strong_ordering::less);
  // A numeric identifier sorts below an alphanumeric one.
  EXPECT_EQ(compare_with_build(must_parse("31.36.0+2"), must_parse("31.36.0+a")), std::strong_ordering::less);
  // When one list is the start of the other, the shorter is lower.
  EXPECT_EQ(compare_with_build(must_parse("31.36.0+1"), must_parse("31.36.0+1.0")), std::strong_ordering::less);
  // 01 and 1 have the same value, yet the total order must still tell them apart.
  EXPECT_EQ(compare_with_build(must_parse("31.36.0+01"), must_parse("31.36.0+1")), std::strong_ordering::less);
  EXPECT_EQ(compare_with_build(built, must_parse("31.36.0+2")), std::strong_ordering::equal);
  // Precedence still decides before the build part does.
  EXPECT_EQ(compare_with_build(must_parse("31.36.0-rc.1+9"), plain), std::strong_ordering::less);
  EXPECT_EQ(compare_with_build(must_parse("31.35.9+9"), plain), std::strong_ordering::less);
}

}  // namespace
