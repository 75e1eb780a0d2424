/*
 * Turns the host text of a URL into its serialised form or a failure. parse_host takes one of
 * three routes: a bracketed IPv6 literal, an opaque host that is checked and percent-encoded, or a
 * domain. A domain is decoded, checked, converted by domain_to_ascii and checked again, and only
 * that result is tested for being an IPv4 address.
 */
#include "util/url_host.hpp"

#include "util/percent.hpp"
#include "util/url.hpp"
#include "util/url_encode.hpp"
#include "util/url_ip.hpp"
#include "util/utf8.hpp"

namespace quenlor::util::url_detail {

namespace {

bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// "%" is refused because a domain's escapes are decoded before this check: "%2541" decodes to
// "%41" and fails.
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

template <typename Predicate>
bool contains_any(std::string_view text, Predicate predicate) {
  for (const char c : text) {
    if (predicate(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

Failure fail(std::string_view message) { return Failure{std::string(message)}; }

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return fail(url_error::invalid_ipv6);
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return fail(url_error::invalid_ipv6);
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) {
    // Escapes stay as written on this route: "%" is neither forbidden nor in the c0_control set.
    // An empty input gives an empty host.
    if (contains_any(input, is_forbidden_host_byte)) return fail(url_error::invalid_domain_character);
    std::string out;
    out.reserve(input.size());
    percent_encode_append(out, input, EncodeSet::c0_control);
    return out;
  }
  // Most hosts are plain ASCII without escapes: then decoding would only copy them.
  const bool plain = !contains_any(input, [](unsigned char c) { return c == '%' || c >= 0x80; });
  const std::string decoded = plain ? std::string() : utf8_lossy(percent_decode(input));
  const std::string_view domain = plain ? input : std::string_view(decoded);
  // ASCII survives IDNA unchanged (bar case), so a forbidden ASCII byte fails either way;
  // checking first gives the more telling message. "<" and ">" are left to IDNA: followed by
  // U+0338 they compose to the valid "≮" and "≯".
  const auto forbidden_before_idna = [](unsigned char c) {
    return c != '<' && c != '>' && is_forbidden_domain_byte(c);
  };
  if (contains_any(domain, forbidden_before_idna)) return fail(url_error::invalid_domain_character);
  auto ascii = domain_to_ascii(domain);
  if (!ascii.ok()) return ascii;
  std::string& result = ascii.value();
  // The IDNA mapping can yield ASCII that was not in the input, such as "%" from a fullwidth
  // percent sign, so the check is repeated, now with "<" and ">" included.
  if (contains_any(result, is_forbidden_domain_byte)) return fail(url_error::invalid_domain_character);
  if (ends_in_a_number(result)) {
    const auto address = parse_ipv4(result);
    if (!address) return fail(url_error::invalid_ipv4);
    return serialize_ipv4(*address);
  }
  return ascii;
}

}  // namespace quenlor::util::url_detail
