#include "shell/win32/start_failure.hpp"

#include "platform/win32/utf16.hpp"

#include <windows.h>

#include <cstdio>

namespace quenlor::shell::win32 {

int refuse_start(const std::string& title, const std::string& message) {
  std::fprintf(stderr, "error while running application: %s\n", message.c_str());
  std::fflush(nullptr);
  // Without a display (a service, a test without a screen) the dialog cannot be made and
  // MessageBoxW returns at once: the status and the line above still tell.
  MessageBoxW(nullptr, platform::win32::widen(message).c_str(), platform::win32::widen(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return 101;
}

}  // namespace quenlor::shell::win32
