// The parser against the web-platform-tests URL data.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "util/url.hpp"
#include "wpt_data.hpp"

namespace quenlor::util {
namespace {

using nlohmann::json;

// Cases whose domain-to-ASCII answer differs from the data's for a known reason of the IDNA
// implementation underneath; the input text is the key, the value the reason.
const std::map<std::string, std::string>& idna_skips() {
#ifdef _WIN32
  // On Windows domain to ASCII is the system's IdnToAscii, and these tests run it under Wine,
  // whose IdnToAscii follows IDNA2003: ß, ς, ZWJ and ZWNJ mapped the transitional way, its own
  // hyphen, length and bidi checks, and an older Unicode.
  static const std::string wine_idna = "Wine's IdnToAscii follows IDNA2003";
  static const std::map<std::string, std::string> skips{
      {"https://fa\u00DF.ExAmPlE/", wine_idna},
      {"-x.\u00DF", wine_idna},
      {"x-.\u00DF", wine_idna},
      {"x..\u00DF", wine_idna},
      {"ab--c.\u00DF", wine_idna},
      {"xn--a.\u00DF", wine_idna},
      {"xn--zca.\u00DF", wine_idna},
      {"a\u2020--", wine_idna},
      {"01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567890123456789."
       "01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567890123456789."
       "0123456789012345678901234567890123456789012345678.\u00DF",
       wine_idna},
      {"fa\u00DF.de", wine_idna},
      {"look\u05BEout.net", wine_idna},
      {"look\u180Eout.net", wine_idna},
      {"look\u206Bout.net", wine_idna},
      {"x01234567890123456789012345678901234567890123456789012345678901x.\u00DF", wine_idna},
      {"x01234567890123456789012345678901234567890123456789012345678901\u2020", wine_idna},
      {"\u03B2\u03CC\u03BB\u03BF\u03C2.com", wine_idna},
      {"\u04C0.com", wine_idna},
      {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC", wine_idna},
      {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC.com", wine_idna},
      {"\u064Aa", wine_idna},
      {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3", wine_idna},
      {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3.com", wine_idna},
      {"\u1E9E.com", wine_idna},
      {"\u1E9E.foo.com", wine_idna},
      {"\u2183.com", wine_idna},
      {"\U0002F868.com", wine_idna}};
#else
  // ICU 72 (Debian 12) carries the IDNA mapping table of Unicode 15.0; the data follows later ones.
  static const std::string newer_ignored = "ignored since a later Unicode version; ICU 72 disallows it";
  static const std::string newer_mapped = "mapped since a later Unicode version; ICU 72 disallows it";
  static const std::map<std::string, std::string> skips{
      {"look\u180Eout.net", newer_ignored + " (U+180E)"},        {"look\u206Bout.net", newer_ignored + " (U+206B)"},
      {"\u04C0.com", newer_mapped + " (U+04C0 to U+04CF)"},      {"\u2183.com", newer_mapped + " (U+2183 to U+2184)"},
      {"\U0002F868.com", newer_mapped + " (U+2F868 to U+36FC)"},
  };
#endif
  return skips;
}

std::string search_of(const Url& url) { return url.query && !url.query->empty() ? "?" + *url.query : ""; }
std::string hash_of(const Url& url) { return url.fragment && !url.fragment->empty() ? "#" + *url.fragment : ""; }
std::string port_of(const Url& url) { return url.port ? std::to_string(*url.port) : ""; }
std::string hostname_of(const Url& url) { return url.host.value_or(""); }
std::string host_of(const Url& url) { return url.port ? hostname_of(url) + ":" + port_of(url) : hostname_of(url); }

// A skipped case is still parsed, so that it is at least run through the parser once.
bool skipped(const std::string& input) {
  if (idna_skips().count(input) == 0) return false;
  (void)parse_url(input);
  (void)parse_url("https://" + input + "/x");
  return true;
}

// Checks that the parse failed or succeeded as expected; the URL when there is one to compare.
const Url* expect_outcome(const Result<Url>& outcome, bool should_fail) {
  if (should_fail) {
    EXPECT_FALSE(outcome.ok()) << "parsed as " << outcome.value().href();
    return nullptr;
  }
  if (!outcome.ok()) {
    ADD_FAILURE() << "failed with \"" << outcome.error().message << "\"";
    return nullptr;
  }
  return &outcome.value();
}

TEST(UrlWpt, DataIsThere) { ASSERT_FALSE(test::wpt_url_dir().empty()) << "testdata/wpt-url not found"; }

// The skip list names only inputs that are in the data, so it cannot go stale unnoticed.
TEST(UrlWpt, EverySkipIsACaseOfTheData) {
  std::set<std::string> inputs;
  for (const char* name : {"urltestdata.json", "toascii.json"}) {
    for (const json& entry : test::read_wpt_json(name)) {
      if (entry.is_object()) inputs.insert(entry["input"].get<std::string>());
    }
  }
  for (const auto& [input, reason] : idna_skips())
    EXPECT_EQ(inputs.count(input), 1u) << input;
}

TEST(UrlWpt, UrlTestData) {
  const json cases = test::read_wpt_json("urltestdata.json");
  ASSERT_TRUE(cases.is_array());
  int checked = 0;
  for (const json& expected : cases) {
    if (!expected.is_object()) continue;
    const std::string input = expected["input"];
    if (skipped(input)) continue;
    SCOPED_TRACE("input: " + input +
                 (expected["base"].is_null() ? "" : " base: " + expected["base"].get<std::string>()));
    Result<Url> base_outcome = Failure{};
    const Url* base = nullptr;
    if (!expected["base"].is_null()) {
      base_outcome = parse_url(expected["base"].get<std::string>());
      if (!base_outcome.ok()) {
        EXPECT_TRUE(expected.value("failure", false)) << "the base does not parse";
        continue;
      }
      base = &base_outcome.value();
    }
    const auto outcome = parse_url(input, base);
    ++checked;
    const Url* parsed = expect_outcome(outcome, expected.value("failure", false));
    if (!parsed) continue;
    const Url& url = *parsed;
    EXPECT_EQ(url.href(), expected["href"]);
    EXPECT_EQ(url.scheme + ":", expected["protocol"]);
    EXPECT_EQ(url.username, expected["username"]);
    EXPECT_EQ(url.password, expected["password"]);
    EXPECT_EQ(host_of(url), expected["host"]);
    EXPECT_EQ(hostname_of(url), expected["hostname"]);
    EXPECT_EQ(port_of(url), expected["port"]);
    EXPECT_EQ(url.pathname(), expected["pathname"]);
    EXPECT_EQ(search_of(url), expected["search"]);
    EXPECT_EQ(hash_of(url), expected["hash"]);
    if (expected.contains("origin")) {
      EXPECT_EQ(url.origin(), expected["origin"]);
    }
    // Serialising and parsing again gives the same URL.
    const auto again = parse_url(url.href());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().href(), url.href());
  }
  EXPECT_GT(checked, 800);
}

// Hosts go through domain to ASCII as "https://<input>/x" does.
TEST(UrlWpt, ToAscii) {
  const json cases = test::read_wpt_json("toascii.json");
  ASSERT_TRUE(cases.is_array());
  for (const json& expected : cases) {
    if (!expected.is_object()) continue;
    const std::string input = expected["input"];
    if (skipped(input)) continue;
    SCOPED_TRACE("host: " + input);
    const auto outcome = parse_url("https://" + input + "/x");
    const Url* parsed = expect_outcome(outcome, expected["output"].is_null());
    if (!parsed) continue;
    const Url& url = *parsed;
    const std::string output = expected["output"];
    EXPECT_EQ(url.host, output);
    EXPECT_EQ(url.pathname(), "/x");
    EXPECT_EQ(url.href(), "https://" + output + "/x");
  }
}

// Only the UTF-8 column applies: the parser knows no other document encoding.
TEST(UrlWpt, PercentEncoding) {
  const json cases = test::read_wpt_json("percent-encoding.json");
  ASSERT_TRUE(cases.is_array());
  for (const json& expected : cases) {
    if (!expected.is_object()) continue;
    const std::string input = expected["input"];
    const std::string output = expected["output"]["utf-8"];
    const auto outcome = parse_url("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(outcome.ok()) << input;
    EXPECT_EQ(search_of(outcome.value()), "?" + output) << input;
    EXPECT_EQ(hash_of(outcome.value()), "#" + output) << input;
  }
}

}  // namespace
}  // namespace quenlor::util
