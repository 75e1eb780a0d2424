#include "platform/installer.hpp"

#include "platform/win32/owned.hpp"
#include "platform/win32/utf16.hpp"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

namespace quenlor::platform {

Result<void> start_installer(const std::filesystem::path& program, const std::string& parameters) {
  // The update service calls this on a runtime worker, where nothing has initialised COM; the
  // shell's file associations and elevation prompt need it, apartment-threaded and without DDE.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  struct ComScope {
    bool owned;
    ~ComScope() {
      if (owned) CoUninitialize();
    }
  } const scope{SUCCEEDED(com)};
  const std::wstring wide_parameters = win32::widen(parameters);
  // The shell opens the file as Explorer would: an installer asking for elevation gets its
  // prompt. No working folder: the installer chooses its own.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", program.c_str(), wide_parameters.empty() ? nullptr : wide_parameters.c_str(),
                    nullptr, SW_SHOW));
  if (result > 32) return {};
  // Values up to 32 are error codes; most of them are also system error codes.
  return Failure{"could not start the installer " + win32::narrow(program.wstring()) + ": " +
                 win32::error_text(static_cast<unsigned long>(result == 0 ? ERROR_OUTOFMEMORY : result))};
}

std::vector<std::string> own_arguments() {
  int count = 0;
  const win32::LocalMemory<wchar_t*> list(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> arguments;
  if (!list) return arguments;
  for (int i = 1; i < count; ++i)
    arguments.push_back(win32::narrow(list.get()[i]));
  return arguments;
}

}  // namespace quenlor::platform
