// Domain to ASCII for the URL parser. libidn2 does the UTS #46 mapping and the label checks;
// around it we keep what URLs want and libidn2 does not offer: all-ASCII domains are only
// lower-cased, labels are converted one by one so that hyphen placement and DNS lengths are
// never checked on ASCII labels, and "xn--" labels beside Unicode ones are verified by decoding.
// Known gap: libidn2 also applies IDNA2008's list of disallowed code points and its own older
// Unicode tables, so symbols and emoji that UTS #46 accepts (U+2665, U+1F600) are refused, as
// are Unicode labels with hyphens at the ends or in places 3-4; the data test lists the cases.
#include <idn2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "util/url.hpp"
#include "util/url_host.hpp"

namespace quenlor::util::url_detail {

namespace {

struct FreeIdn2 {
  void operator()(char* p) const { idn2_free(p); }
};

bool is_ascii(std::string_view text) {
  for (const char c : text) {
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

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Punycode (RFC 3492) decoding of the part after "xn--", as UTF-8.
std::optional<std::string> punycode_decode(std::string_view input) {
  constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
  constexpr std::uint32_t max_value = 0x7FFFFFFF;
  std::vector<std::uint32_t> output;
  std::size_t in = 0;
  if (const std::size_t delimiter = input.rfind('-'); delimiter != std::string_view::npos) {
    for (std::size_t k = 0; k < delimiter; ++k) output.push_back(static_cast<unsigned char>(input[k]));
    in = delimiter + 1;
  }
  std::uint32_t n = 128, i = 0, bias = 72;
  const auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
      delta /= base - tmin;
      k += base;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
  };
  while (in < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = base;; k += base) {
      if (in >= input.size()) return std::nullopt;
      const char c = input[in++];
      std::uint32_t digit = base;
      if (c >= 'a' && c <= 'z') digit = static_cast<std::uint32_t>(c - 'a');
      else if (c >= 'A' && c <= 'Z') digit = static_cast<std::uint32_t>(c - 'A');
      else if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0' + 26);
      if (digit >= base || digit > (max_value - i) / w) return std::nullopt;
      i += digit * w;
      const std::uint32_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
      if (digit < t) break;
      if (w > max_value / (base - t)) return std::nullopt;
      w *= base - t;
    }
    const auto points = static_cast<std::uint32_t>(output.size() + 1);
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > max_value - n) return std::nullopt;
    n += i / points;
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    output.insert(output.begin() + i, n);
    ++i;
  }
  std::string utf8;
  for (const std::uint32_t cp : output) append_utf8(utf8, cp);
  return utf8;
}

std::optional<std::string> idn2_label(const std::string& label) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(label.c_str(), &raw, IDN2_NONTRANSITIONAL);
  const std::unique_ptr<char, FreeIdn2> out(raw);
  if (rc != IDN2_OK || !out) return std::nullopt;
  return std::string(out.get());
}

// One label of a domain that has some non-ASCII text.
std::optional<std::string> label_to_ascii(std::string_view label) {
  if (is_ascii(label)) {
    std::string lower = ascii_lower(label);
    if (!starts_with_xn(lower)) return lower;
    // The decoded text must be a valid label that encodes back to exactly this one. libidn2
    // never gives an A-label over 63 bytes, so a longer one cannot pass and is not decoded.
    if (lower.size() > 63) return std::nullopt;
    const auto decoded = punycode_decode(std::string_view(lower).substr(4));
    if (!decoded || decoded->empty() || is_ascii(*decoded)) return std::nullopt;
    const auto again = idn2_label(*decoded);
    if (!again || *again != lower) return std::nullopt;
    return lower;
  }
  if (starts_with_xn(label)) return std::nullopt;
  std::string text(label);
  // libidn2's tables predate the mapping of U+1E9E (capital sharp s) to U+00DF.
  for (std::size_t at = text.find("\xE1\xBA\x9E"); at != std::string::npos; at = text.find("\xE1\xBA\x9E", at)) {
    text.replace(at, 3, "\xC3\x9F");
  }
  return idn2_label(text);
}

}  // namespace

Outcome<std::string> domain_to_ascii(std::string_view domain) {
  const Failure failure{std::string(url_error::invalid_domain)};
  std::string result;
  if (is_ascii(domain)) {
    result = ascii_lower(domain);
  } else {
    // The ideographic and full-width full stops separate labels like ".".
    std::string text(domain);
    for (const std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
      for (std::size_t at = text.find(dot); at != std::string::npos; at = text.find(dot, at)) text.replace(at, 3, ".");
    }
    std::size_t start = 0;
    for (;;) {
      const std::size_t dot = text.find('.', start);
      const std::string_view label =
          std::string_view(text).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (!label.empty()) {
        const auto converted = label_to_ascii(label);
        if (!converted) return failure;
        result += *converted;
      }
      if (dot == std::string::npos) break;
      result.push_back('.');
      start = dot + 1;
    }
  }
  if (result.empty()) return failure;
  return result;
}

}  // namespace quenlor::util::url_detail
