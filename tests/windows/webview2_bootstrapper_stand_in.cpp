// A stand-in for Microsoft's WebView2 Runtime bootstrapper, which the installer's test serves
// from a loopback HTTPS server: appends the command line it was started with to the file named
// by QUENLOR_STAND_IN_REPORT, and when QUENLOR_STAND_IN_PV names a version, records it as the
// per-user runtime's "pv", as the real bootstrapper leaves it once the runtime is installed.
// Ends with status 0, or 1 when it could not do that.
#include <windows.h>

#include <string>

namespace {

std::wstring environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

bool append_line(const std::wstring& path, const std::wstring& line) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), text.data(), size, nullptr, nullptr);
  text += "\n";
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  CloseHandle(file);
  return ok;
}

}  // namespace

int main() {
  const std::wstring report = environment(L"QUENLOR_STAND_IN_REPORT");
  if (report.empty() || !append_line(report, GetCommandLineW())) return 1;
  const std::wstring version = environment(L"QUENLOR_STAND_IN_PV");
  if (version.empty()) return 0;
  const LSTATUS written = RegSetKeyValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", L"pv",
      REG_SZ, version.c_str(), static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
  return written == ERROR_SUCCESS ? 0 : 1;
}
