/*
 * Answers scheme questions from one table and turns a parsed Url back into text. `href` and the
 * blob case of `origin` both build on `pathname`.
 */
#include "util/url.hpp"

#include <array>

namespace quenlor::util {

namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

// Names are compared exactly, so callers must pass schemes in lower case.
constexpr std::array<SpecialScheme, 6> special_schemes{
    {{"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  for (const auto& special : special_schemes) {
    if (special.name == scheme) return true;
  }
  return false;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  for (const auto& special : special_schemes) {
    // "file" yields nullopt just as an unknown scheme does, so this result does not tell whether a
    // scheme is special.
    if (special.name == scheme) return special.port;
  }
  return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::pathname() const {
  if (opaque_path) return opaque_path_text;
  std::string out;
  for (const auto& segment : path_segments) {
    // Segments "a" and "" give "/a/"; no segments give an empty path.
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  // Tests for presence, not content: an empty host still writes "//", as file URLs need.
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out.push_back('@');
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path_segments.size() > 1 && path_segments.front().empty()) {
    // Without it "//" at the start of the path would read back as an authority.
    out += "/.";
  }
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    // The path of a blob URL is itself a URL, whose origin counts. Only http and https are
    // followed, so the recursion ends after one step.
    const auto inner = parse_url(pathname());
    if (!inner.ok()) return "null";
    const Url& url = inner.value();
    return url.scheme == "http" || url.scheme == "https" ? url.origin() : "null";
  }
  if (scheme == "file" || !is_special() || !host) return "null";
  std::string out = scheme + "://" + *host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

}  // namespace quenlor::util
