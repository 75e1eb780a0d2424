/*
 * Reads a variable in two calls, one for the size and one for the text.
 */
#include "platform/environment.hpp"

#include "platform/win32/utf16.hpp"

#include <windows.h>

namespace quenlor::platform {

std::optional<std::string> environment_variable(const std::string& name) {
  const std::wstring wide_name = win32::widen(name);
  // Cleared so that an old error code cannot pass for this call's result.
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  // The first size counts the closing NUL, the second does not: "abc" gives 4, then 3.
  value.resize(size);
  return win32::narrow(value);
}

}  // namespace quenlor::platform
