// libFuzzer target: no input may crash the parser, and every URL it accepts serialises to
// text that parses back to the same serialisation. The first byte picks the base.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "util/url.hpp"

namespace {

using quenlor::Failure;
using quenlor::util::parse_url;
using quenlor::util::Url;

[[noreturn]] void report(const char* what, const std::string& href, const std::string& detail) {
  std::fprintf(stderr, "%s: %s -> %s\n", what, href.c_str(), detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::array<const char*, 5> bases{"http://example.com/a/b?c#d", "file:///C:/x/y", "sc://h/p",
                                                "mailto:x@y", "sc:/a/b"};
  static const std::vector<Url> parsed_bases = [] {
    std::vector<Url> out;
    for (const char* text : bases)
      out.push_back(parse_url(text).value());
    return out;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Url* base = (data[0] & 0x80) ? nullptr : &parsed_bases[data[0] % bases.size()];
  const auto outcome = parse_url(input, base);
  if (!outcome.ok()) return 0;
  const Url& url = outcome.value();
  const std::string href = url.href();
  (void)url.origin();
  const auto again = parse_url(href);
  if (!again.ok()) report("does not parse again", href, again.error().message);
  if (again.value().href() != href) report("not idempotent", href, again.value().href());
  return 0;
}
