/*
 * Goes through UTF-16 for opening and UTF-8 for messages, so neither depends on the process's ANSI
 * code page.
 */
#include "platform/files.hpp"

#include "platform/win32/utf16.hpp"

#include <cstdio>

namespace quenlor::platform {

File open_file(const std::filesystem::path& path, const char* mode) {
  return File(_wfopen(path.c_str(), win32::widen(mode).c_str()));
}

std::string path_text(const std::filesystem::path& path) { return win32::narrow(path.wstring()); }

}  // namespace quenlor::platform
