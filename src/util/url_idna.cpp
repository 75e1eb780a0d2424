// Domain to ASCII for the URL parser. A domain of ASCII only is lower-cased and nothing else:
// its "xn--" labels are taken as they are. Any other domain goes through UTS #46 processing
// (url_idna_icu.cpp on Linux, the system's IdnToAscii on Windows).
#include "util/url.hpp"
#include "util/url_host.hpp"
#include "util/url_idna.hpp"

#include <optional>
#include <string>

namespace quenlor::util::url_detail {

namespace {

bool is_ascii(std::string_view domain) {
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  const Failure failure{std::string(url_error::invalid_domain)};
  std::optional<std::string> result = is_ascii(domain) ? ascii_lower(domain) : uts46_to_ascii(domain);
  if (!result || result->empty()) return failure;
  return std::move(*result);
}

}  // namespace quenlor::util::url_detail
