/*
 * Checks, repairs and shortens UTF-8 text. One scanner reads a sequence at a time and reports both
 * a length and whether the bytes were well formed: validation stops at the first bad report, while
 * the lossy copy writes a replacement character and goes on. The shortening function does not use
 * the scanner and looks at continuation bits alone, so its cut falls between characters when the
 * text is valid UTF-8.
 */
#include "util/utf8.hpp"

namespace quenlor::util {

namespace {

// Length of the well-formed sequence starting at `i`, or the length of the maximal
// subpart to replace (at least 1) with `valid` set to false.
std::size_t next_sequence(std::span<const std::uint8_t> b, std::size_t i, bool& valid) {
  const std::uint8_t lead = b[i];
  valid = true;
  if (lead < 0x80) return 1;
  std::size_t need = 0;
  // These bounds are for the second byte: E0 and F0 raise the floor against overlong forms, ED
  // lowers the ceiling against surrogates, F4 against values past U+10FFFF.
  std::uint8_t lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= b.size()) break;
    const std::uint8_t c = b[i + k];
    if (c < lower || c > upper) break;
    lower = 0x80;
    upper = 0xBF;
  }
  // For E2 82 41 the loop stops at k = 2: E2 82 becomes one replacement and 41 is read next as a
  // sequence of its own.
  if (k <= need) valid = false;
  return k;
}

}  // namespace

bool is_valid_utf8(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    bool valid = false;
    i += next_sequence(bytes, i, valid);
    if (!valid) return false;
  }
  return true;
}

std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    bool valid = false;
    const std::size_t n = next_sequence(bytes, i, valid);
    if (valid) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += n;
  }
  return out;
}

std::string utf8_beginning(std::string_view text, std::size_t most_bytes, std::size_t most_lines) {
  std::size_t end = 0;
  std::size_t lines = 1;
  while (end < text.size() && end < most_bytes) {
    // With most_lines 2, "a\nb\nc" stops at the second break (lines becomes 3), giving "a\nb…".
    if (text[end] == '\n' && ++lines > most_lines) break;
    ++end;
  }
  if (end == text.size()) return std::string(text);
  // Back to the start of a UTF-8 character: continuation bytes are 10xxxxxx.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end)) + "…";
}

}  // namespace quenlor::util
