#pragma once
// Semantic versions (major.minor.patch with optional pre-release and build parts).

#include "util/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::util {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::vector<std::string> build;        // dot-separated identifiers after "+"

  // Strict parse: no leading "v", no surrounding spaces, no leading zeros in numbers.
  static Result<SemVer> parse(std::string_view text);

  // Canonical text: major.minor.patch, then "-" pre-release and "+" build parts when present.
  std::string to_string() const;

  // Field-by-field equality (build part included).
  friend bool operator==(const SemVer&, const SemVer&) = default;

  // Precedence order: build metadata is ignored, so 1.0.0+a and 1.0.0+b are equivalent
  // (hence a weak ordering) though not equal.
  friend std::weak_ordering operator<=>(const SemVer& a, const SemVer& b);
};

// A total order that breaks precedence ties by the build part: no build part is lower than any,
// otherwise the build identifiers compare like pre-release identifiers. The update check uses it
// so that a rebuilt release (1.0.0+2 after 1.0.0) counts as newer.
std::strong_ordering compare_with_build(const SemVer& a, const SemVer& b);

}  // namespace quenlor::util
