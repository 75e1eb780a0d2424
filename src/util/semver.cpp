/*
 * Parses version text strictly, writes it back and orders versions in two ways. Parsing cuts off
 * the build part, then the pre-release part, then reads the three numbers, and the first problem
 * ends it with a message that quotes the whole input. Both orders start from compare_precedence;
 * compare_with_build goes on to the build identifiers only when that ties.
 */
#include "util/semver.hpp"

#include <algorithm>

namespace quenlor::util {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// `what` names the field and `text` is the whole version; both serve the messages only.
Result<std::uint64_t> parse_number(std::string_view part, std::string_view what, std::string_view text) {
  if (part.empty()) return Failure{"invalid version " + quoted(text) + ": empty " + std::string(what) + " number"};
  if (!all_digits(part)) {
    return Failure{"invalid version " + quoted(text) + ": " + std::string(what) + " number " + quoted(part) +
                   " is not a number"};
  }
  // A lone "0" is valid, "01" is not.
  if (part.size() > 1 && part[0] == '0') {
    return Failure{"invalid version " + quoted(text) + ": " + std::string(what) + " number " + quoted(part) +
                   " has a leading zero"};
  }
  std::uint64_t value = 0;
  for (char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently. The largest
    // value ends in 5: after 1844674407370955161 a digit 5 passes, while for 6 the bound drops to
    // 1844674407370955160 and the number is refused.
    if (value > (UINT64_MAX - digit) / 10) {
      return Failure{"invalid version " + quoted(text) + ": " + std::string(what) + " number is too large"};
    }
    value = value * 10 + digit;
  }
  return value;
}

// Splits a dot-separated identifier list; numeric identifiers of the pre-release part may not
// have leading zeros, build identifiers may.
Result<std::vector<std::string>> parse_identifiers(std::string_view part, bool is_pre_release, std::string_view text) {
  const std::string what = is_pre_release ? "pre-release" : "build";
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = part.find('.', start);
    const std::string_view id = part.substr(start, dot == std::string_view::npos ? part.npos : dot - start);
    // Also catches an empty part ("1.0.0-") and a trailing dot: for "a." `start` becomes 2, the
    // length of the part, where substr still gives an empty view.
    if (id.empty()) return Failure{"invalid version " + quoted(text) + ": empty " + what + " identifier"};
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) {
      return Failure{"invalid version " + quoted(text) + ": " + what + " identifier " + quoted(id) +
                     " holds a character other than letters, digits and \"-\""};
    }
    // Refuses 1.0.0-01 but accepts 1.0.0-0a, which is not numeric.
    if (is_pre_release && all_digits(id) && id.size() > 1 && id[0] == '0') {
      return Failure{"invalid version " + quoted(text) + ": numeric pre-release identifier " + quoted(id) +
                     " has a leading zero"};
    }
    identifiers.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

// Numeric identifiers compare as numbers (by length after dropping leading zeros, then by
// digits, so any size works), numeric below alphanumeric, alphanumeric by ASCII order.
// Build identifiers may differ only in leading zeros ("01" and "1"); the raw text then decides
// so that the order stays total.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_num = all_digits(a);
  const bool b_num = all_digits(b);
  if (a_num && b_num) {
    // For an identifier of zeros only, find_first_not_of returns npos; the min turns that into the
    // length, leaving an empty view that ranks below every other number.
    std::string_view x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    std::string_view y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    // With leading zeros gone, more digits means a larger number: "10" is above "9" although it
    // sorts first as text.
    if (x.size() != y.size()) return x.size() <=> y.size();
    if (const auto c = x.compare(y) <=> 0; std::is_neq(c)) return c;
    // "01" and "1" both reduce to "1"; the raw text puts "01" first.
    return a.compare(b) <=> 0;
  }
  // So 1.0.0-1 is below 1.0.0-alpha.
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (const auto c = compare_identifier(a[i], b[i]); std::is_neq(c)) return c;
  }
  // When all shared positions are equal the shorter list is lower: alpha comes before alpha.1.
  return a.size() <=> b.size();
}

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (const auto c = a.major <=> b.major; std::is_neq(c)) return c;
  if (const auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
  if (const auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
  // A pre-release ranks below the release it leads up to.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  // Either both lists are empty, which compares equal, or both versions are pre-releases.
  return compare_identifier_lists(a.pre_release, b.pre_release);
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    // Parsed identifiers are never empty, so an empty `out` means the first one.
    if (!out.empty()) out += '.';
    out += id;
  }
  return out;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  if (text.empty()) return Failure{"invalid version \"\": empty text"};
  std::string_view core = text;
  std::string_view pre;
  std::string_view build_part;
  // The flags tell "1.0.0+", which must fail on its empty build part, from "1.0.0", which has
  // none.
  bool has_pre = false;
  bool has_build = false;
  // "+" has to be split off before "-", since build identifiers may contain hyphens: 1.0.0+a-b has
  // no pre-release part.
  if (const auto plus = core.find('+'); plus != core.npos) {
    build_part = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  // Only the first hyphen separates; 1.0.0-rc-1 has the single pre-release identifier "rc-1".
  if (const auto dash = core.find('-'); dash != core.npos) {
    pre = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }
  SemVer v;
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  const char* names[] = {"major", "minor", "patch"};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = core.find('.', start);
    if (i < 2 && dot == core.npos) {
      return Failure{"invalid version " + quoted(text) + ": expected major.minor.patch"};
    }
    if (i == 2 && dot != core.npos) {
      return Failure{"invalid version " + quoted(text) + ": unexpected \".\" after the patch number"};
    }
    const std::string_view part = core.substr(start, i < 2 ? dot - start : core.npos);
    auto number = parse_number(part, names[i], text);
    if (!number.ok()) return number.error();
    *fields[i] = number.value();
    // In the last pass `dot` is npos and the sum wraps to 0, which does no harm because `start` is
    // not read again.
    start = dot + 1;
  }
  if (has_pre) {
    auto ids = parse_identifiers(pre, true, text);
    if (!ids.ok()) return ids.error();
    // Calling value() on an rvalue picks the overload that lets the list be moved out.
    v.pre_release = std::move(ids).value();
  }
  if (has_build) {
    auto ids = parse_identifiers(build_part, false, text);
    if (!ids.ok()) return ids.error();
    v.build = std::move(ids).value();
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + join(pre_release);
  if (!build.empty()) out += "+" + join(build);
  return out;
}

std::weak_ordering operator<=>(const SemVer& a, const SemVer& b) { return compare_precedence(a, b); }

std::strong_ordering compare_with_build(const SemVer& a, const SemVer& b) {
  if (const auto c = compare_precedence(a, b); std::is_neq(c)) return c;
  if (a.build.empty() != b.build.empty()) {
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Numeric build identifiers compare as numbers, so 1.0.0+10 is newer than 1.0.0+9.
  return compare_identifier_lists(a.build, b.build);
}

}  // namespace quenlor::util
