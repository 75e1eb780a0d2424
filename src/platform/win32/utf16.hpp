#pragma once
// UTF-8 (our strings) <-> UTF-16 (the Windows API) at the boundary. Invalid input becomes
// U+FFFD rather than an error: a name we cannot convert exactly is still better shown than lost.

#include <string>
#include <string_view>

namespace quenlor::platform::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's text for an error code from GetLastError(), in UTF-8, without the line break
// FormatMessageW ends it with, followed by " (os error N)".
std::string error_text(unsigned long code);

}  // namespace quenlor::platform::win32
