// The failure texts of the parser and the parts of Url that callers read directly.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

#include "util/url.hpp"

namespace quenlor::util {
namespace {

// One input with the exact failure text it must produce.
struct ErrorCase {
  std::string input;
  std::string base;  // empty: parsed without a base
  std::string message;
};

// A parse that succeeds by mistake yields its href, so the failed comparison shows what the input
// was taken for.
std::string message_of(const Result<Url>& outcome) {
  return outcome.ok() ? "parsed as " + outcome.value().href() : outcome.error().message;
}

TEST(UrlErrors, EachFailureCarriesItsText) {
  // Several inputs sit just past a limit: port 65536 is one over the largest, 256 does not fit an
  // IPv4 byte, 0x100000000 is 2^32, and the nine-piece IPv6 address has one piece too many. In
  // a%25b.com the host decodes to a%b.com, and the percent sign is what gets refused.
  const std::vector<ErrorCase> cases{
      {"https://", "", "empty host"},
      {"http://user:pass@/path", "", "empty host"},
      {"http://:80/", "", "empty host"},
#ifndef _WIN32  // Wine's IdnToAscii maps ß to "ss" (see url_wpt_test.cpp)
      {"http://xn--a.\u00DF/", "", "invalid international domain name"},
#endif
      {"https://\uFFFD.com/", "", "invalid international domain name"},
      {"http://%C2%AD/", "", "invalid international domain name"},
      {"http://example.com:65536/", "", "invalid port number"},
      {"http://example.com:8a/", "", "invalid port number"},
      {"http://1.2.3.256/", "", "invalid IPv4 address"},
      {"http://0x100000000/", "", "invalid IPv4 address"},
      {"http://[::1/", "", "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", "", "invalid IPv6 address"},
      {"http://exa mple.com/", "", "invalid domain character"},
      {"http://a%25b.com/", "", "invalid domain character"},
      {"sc://a<b/", "", "invalid domain character"},
      {"example.com", "", "relative URL without a base"},
      {"/index.html", "", "relative URL without a base"},
      {"", "", "relative URL without a base"},
      {"page.html", "mailto:someone@example.com", "relative URL with a cannot-be-a-base base"},
  };
  for (const auto& c : cases) {
    // Starts as a failure only to have a value. It is declared out here because parse_url receives
    // a pointer into it.
    Result<Url> base = Failure{};
    if (!c.base.empty()) {
      base = parse_url(c.base);
      ASSERT_TRUE(base.ok()) << c.base;
    }
    // base.value() is evaluated only when a base was given, so the placeholder failure is never
    // read as a URL.
    EXPECT_EQ(message_of(parse_url(c.input, c.base.empty() ? nullptr : &base.value())), c.message) << c.input;
  }
}

TEST(UrlErrors, HostSetterTextUsesTheTypographicApostrophe) {
  // E2 80 99 is the UTF-8 form of U+2019; a plain ASCII apostrophe would not match.
  EXPECT_EQ(url_error::set_host_on_opaque, "a cannot-be-a-base URL doesn\xE2\x80\x99t have a host to set");
}

// An input past 4 GiB is refused before any byte is read; the pages are reserved, never touched.
TEST(UrlErrors, InputOver4GiBIsRefused) {
  // 4294967297 bytes, one more than 2^32, which needs a 64-bit size_t.
  const std::size_t size = (std::size_t{1} << 32) + 1;
#ifdef _WIN32
  // Reserved but not committed, so reading any byte would fault and end the test.
  void* pages = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READONLY);
  if (pages == nullptr) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
  const auto outcome = parse_url(std::string_view(static_cast<const char*>(pages), size));
  // With MEM_RELEASE the size must be 0; the whole reservation goes.
  VirtualFree(pages, 0, MEM_RELEASE);
#else
  // MAP_NORESERVE asks for no swap space to back the range, so its size costs only addresses.
  void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, not as null.
  if (pages == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GiB of address space";
  const auto outcome = parse_url(std::string_view(static_cast<const char*>(pages), size));
  munmap(pages, size);
#endif
  EXPECT_EQ(message_of(outcome), "URLs more than 4 GB are not supported");
}

TEST(UrlParts, ComponentsAndOrigin) {
  struct Case {
    std::string input, href, host, pathname, origin;
    std::optional<std::uint16_t> port;
  };
  // The first case lowercases scheme and host, resolves /a/../b to /b and keeps port 8443. Port 80
  // is the default for http, so it vanishes from href and origin and port stays empty. A blob URL
  // takes the origin of the URL inside it, while file and mailto give "null".
  const std::vector<Case> cases{
      {"HTTPS://Example.COM:8443/a/../b?q#f", "https://example.com:8443/b?q#f", "example.com", "/b",
       "https://example.com:8443", 8443},
      {"http://example.com:80/", "http://example.com/", "example.com", "/", "http://example.com", std::nullopt},
      {"http://[0:0::1]/", "http://[::1]/", "[::1]", "/", "http://[::1]", std::nullopt},
      {"http://B\u00FCcher.de/", "http://xn--bcher-kva.de/", "xn--bcher-kva.de", "/", "http://xn--bcher-kva.de",
       std::nullopt},
      {"file:///C:/x", "file:///C:/x", "", "/C:/x", "null", std::nullopt},
      {"mailto:someone@example.com", "mailto:someone@example.com", "", "someone@example.com", "null", std::nullopt},
      {"blob:https://example.com/id", "blob:https://example.com/id", "", "https://example.com/id",
       "https://example.com", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto outcome = parse_url(c.input);
    ASSERT_TRUE(outcome.ok()) << c.input;
    const Url& url = outcome.value();
    EXPECT_EQ(url.href(), c.href) << c.input;
    // A missing host and an empty one compare alike here.
    EXPECT_EQ(url.host.value_or(""), c.host) << c.input;
    EXPECT_EQ(url.pathname(), c.pathname) << c.input;
    EXPECT_EQ(url.origin(), c.origin) << c.input;
    EXPECT_EQ(url.port, c.port) << c.input;
  }
}

TEST(UrlParts, InvalidUtf8BecomesReplacementCharacters) {
  const auto outcome = parse_url("http://example.com/\xFF?\xC3");
  ASSERT_TRUE(outcome.ok());
  // The stray FF and the cut-off C3 each become U+FFFD, whose UTF-8 bytes EF BF BD are then
  // percent-encoded, in the path and in the query.
  EXPECT_EQ(outcome.value().href(), "http://example.com/%EF%BF%BD?%EF%BF%BD");
}

}  // namespace
}  // namespace quenlor::util
