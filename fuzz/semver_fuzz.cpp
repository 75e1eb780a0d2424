// libFuzzer target: semantic versions. No text crashes the parser; every accepted version
// prints as text that parses back to the same version; both orders are consistent. The input
// is two versions separated by the first newline.
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/semver.hpp"

namespace {

using quenlor::util::SemVer;

[[noreturn]] void report(const char* what, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s: %s | %s\n", what, a.c_str(), b.c_str());
  std::abort();
}

// The version, printed and parsed again, is the same version.
void check_round_trip(const SemVer& version) {
  const std::string text = version.to_string();
  const auto again = SemVer::parse(text);
  if (!again.ok()) report("printed form does not parse", text, again.error().message);
  if (!(again.value() == version)) report("printed form parses to another version", text, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const auto first = SemVer::parse(input.substr(0, cut));
  if (!first.ok()) return 0;
  const SemVer& a = first.value();
  check_round_trip(a);
  if ((a <=> a) != std::weak_ordering::equivalent || quenlor::util::compare_with_build(a, a) != 0) {
    report("not equal to itself", a.to_string(), "");
  }
  if (cut == std::string_view::npos) return 0;
  const auto second = SemVer::parse(input.substr(cut + 1));
  if (!second.ok()) return 0;
  const SemVer& b = second.value();
  check_round_trip(b);
  if ((a <=> b) != (0 <=> (b <=> a))) report("precedence is not antisymmetric", a.to_string(), b.to_string());
  if (quenlor::util::compare_with_build(a, b) != (0 <=> quenlor::util::compare_with_build(b, a))) {
    report("build order is not antisymmetric", a.to_string(), b.to_string());
  }
  if ((quenlor::util::compare_with_build(a, b) == 0) != (a == b))
    report("build order disagrees with equality", a.to_string(), b.to_string());
  return 0;
}
