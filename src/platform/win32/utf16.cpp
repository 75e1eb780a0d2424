/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into readable messages. Each
 * conversion calls the Windows converter twice, first without an output buffer to learn the
 * length, then to fill a string of that size. Error messages are fetched as UTF-16 and go through
 * the same conversion.
 */
#include "platform/win32/utf16.hpp"

#include "platform/win32/owned.hpp"

#include <windows.h>

#include <climits>

namespace quenlor::platform::win32 {

std::wstring widen(std::string_view utf8) {
  // The converter rejects a zero length and takes an int, so both cases return an empty string
  // before the casts.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), length, nullptr, nullptr);
  return out;
}

std::string error_text(unsigned long code) {
  wchar_t* raw = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  // FormatMessageW allocated this buffer with LocalAlloc; on failure `raw` is still null.
  const LocalMemory<wchar_t> buffer(raw);
  std::wstring text = length > 0 && buffer ? std::wstring(buffer.get(), length) : std::wstring();
  // For code 5, "Access is denied.\r\n" ends up as "Access is denied (os error 5)".
  while (!text.empty() &&
         (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  std::string out = text.empty() ? "unknown error" : narrow(text);
  return out + " (os error " + std::to_string(code) + ")";
}

}  // namespace quenlor::platform::win32
