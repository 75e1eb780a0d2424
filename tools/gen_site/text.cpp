/*
 * Turns UTF-8 text into forms fit for URLs, heading ids and HTML, decodes character references,
 * and trims, counts and cuts text. The functions keep no state and work on bytes. One byte test
 * decides what stays unescaped in both URLs and heading ids, and one escaper serves element text
 * and attribute values. Escape a text once only, since an "&" is escaped even where it starts a
 * reference.
 */
#include "text.hpp"

#include "util/percent.hpp"

#include <cstdint>

namespace quenlor::gen {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// Writes one code point as one to four bytes: U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
// Surrogates and values past 0x10FFFF are not checked here; decode_entities rejects them first.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string percent_encode(std::string_view text, bool upper_case) {
  return util::percent_encode(
      text, [](unsigned char c) { return !is_unreserved(c); },
      upper_case ? util::HexCase::upper : util::HexCase::lower);
}

// "Day 1: É" becomes "day-1-%c3%89": the colon is dropped and each inner blank gives its own
// hyphen. Equal headings get equal ids.
std::string heading_id(std::string_view heading_text) {
  std::string out;
  for (const char ch : trim(heading_text)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '-';
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (is_unreserved(c)) {
      out += ch;
    } else if (c >= 0x80) {
      util::append_percent_escape(out, c, util::HexCase::lower);
    }  // ASCII punctuation is dropped, as slugs do
  }
  return out;
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#039;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// "&", "<" and ">", and in an attribute '"' too, or in text a no-break space as "&nbsp;".
std::string escape_markup(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (attribute && c == '"') {
      out += "&quot;";
    } else if (!attribute && text.substr(i, 2) == "\u00A0") {
      out += "&nbsp;";
      // A no-break space is two bytes in UTF-8, so the second must be skipped or it would be
      // copied as a stray byte.
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string escape_text(std::string_view text) { return escape_markup(text, false); }

std::string escape_attribute(std::string_view text) { return escape_markup(text, true); }

std::string decode_entities(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> named[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\u00A0"}, {"hellip", "…"}};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
    // The part between "&" and ";" may have at most nine characters, which leaves room for
    // "#1114111" and "#x10FFFF"; otherwise the "&" stays as text.
    if (end == std::string_view::npos || end - i > 10) {
      out += text[i];
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    bool done = false;
    if (name.size() > 1 && name[0] == '#') {
      std::uint32_t cp = 0;
      const bool hex = name[1] == 'x' || name[1] == 'X';
      bool valid = name.size() > (hex ? 2u : 1u);
      for (std::size_t k = hex ? 2 : 1; k < name.size() && valid; ++k) {
        const char d = name[k];
        int v = -1;
        if (d >= '0' && d <= '9')
          v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
          v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
          v = d - 'A' + 10;
        // Testing cp before it grows keeps it within 32 bits: at most 0x10FFFF * 16 + 15. A bad
        // digit leaves v at -1, and the loop ends with valid false, so cp is not used.
        valid = v >= 0 && cp < 0x110000;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      }
      if (valid && cp > 0 && cp < 0x110000 && (cp < 0xD800 || cp > 0xDFFF)) {
        append_utf8(out, cp);
        done = true;
      }
    } else {
      for (const auto& [entity, value] : named) {
        if (name == entity) {
          out += value;
          done = true;
        }
      }
    }
    if (done) {
      // Jumps past the reference, so decoded text is not decoded again: "&amp;lt;" gives "&lt;".
      i = end;
    } else {
      // Only this one character is copied, so a reference further on is still found: "&x&lt;"
      // gives "&x<".
      out += text[i];
    }
  }
  return out;
}

std::string trim(std::string_view text) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

// Counts the bytes that are not continuation bytes (10xxxxxx): "aé" has three bytes and counts 2.
std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// Cuts just before the code point that would be one too many, so a character's bytes stay
// together: "aéb" with count 2 gives the first three bytes. The result points into the caller's
// text, which must outlive it.
std::string_view code_point_prefix(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace quenlor::gen
