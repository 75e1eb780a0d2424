// UTS #46 through the system: IdnToAscii maps and punycode-encodes the domain as Windows' own
// URL handling does.
#include "util/url_idna.hpp"

#include <windows.h>
#include <winnls.h>

#include <climits>

namespace quenlor::util::url_detail {
namespace {

std::wstring widen(std::string_view utf8) {
  // The cap keeps the casts to int in range. An empty result also stands for failure, so
  // uts46_to_ascii answers nullopt for an empty domain too.
  if (utf8.empty() || utf8.size() > INT_MAX / 4) return {};
  // MB_ERR_INVALID_CHARS: invalid UTF-8 is an invalid domain, not a replacement character.
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
  return out;
}

std::optional<std::wstring> to_ascii(const std::wstring& text) {
  // The call without a buffer only asks for the length. The source length is passed explicitly, so
  // no terminating zero is counted, and the second call has to write exactly as many characters as
  // were promised.
  const int length = IdnToAscii(0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  if (IdnToAscii(0, text.data(), static_cast<int>(text.size()), out.data(), length) != length) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const std::wstring wide = widen(domain);
  if (wide.empty()) return std::nullopt;
  std::optional<std::wstring> ascii = to_ascii(wide);
  if (!ascii) return std::nullopt;
  std::string out;
  out.reserve(ascii->size());
  for (const wchar_t c : *ascii) {
    // Once anything from 0x80 up is refused, the narrowing cast loses nothing. Capitals A to Z are
    // folded here, so the returned domain is lower case whatever case the system call left.
    if (c >= 0x80) return std::nullopt;
    out += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  }
  return out;
}

}  // namespace quenlor::util::url_detail
