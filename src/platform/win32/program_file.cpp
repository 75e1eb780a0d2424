// On Windows the reader is installed and updated by its installer (the "nsis" kind); replacing
// the running program in place and handing a package to the system's installer are Linux kinds.
// Those answer so, should they ever be asked; only the running program's own file is found here.
#include "platform/program_file.hpp"

#include <windows.h>

namespace quenlor::platform {

namespace {

Failure linux_only(std::string_view what) {
  return Failure{std::string(what) + " is done by the installer on Windows"};
}

}  // namespace

Result<std::filesystem::path> running_executable() {
  // The buffer grows until the whole path fits (long paths go past MAX_PATH).
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return Failure{"cannot find the running program's file (error " + std::to_string(GetLastError()) + ")"};
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);
  }
}

Replacement replacement_beside(const std::filesystem::path& target) { return Replacement{target, {}, {}}; }

Result<void> replace_program_file(const Replacement&, std::span<const std::uint8_t>) {
  return linux_only("replacing the program");
}

Result<Restored> restore_program_file(const Replacement&) { return linux_only("restoring the program"); }

bool drop_kept_program_file(const Replacement&) { return false; }

bool runs_program_file(const std::filesystem::path&) { return false; }

Result<WatchedStart> start_and_watch(const std::filesystem::path&, const std::vector<std::string>&,
                                     std::chrono::milliseconds, const std::function<bool()>&) {
  return linux_only("restarting into a new version");
}

void end_started_program(const WatchedStart&) {}

Failure restart_as(const std::filesystem::path&, const std::vector<std::string>&) {
  return linux_only("restarting into the previous version");
}

Result<void> start_detached(const std::filesystem::path&, const std::vector<std::string>&) {
  return linux_only("handing a package to the system's installer");
}

std::optional<std::filesystem::path> find_on_path(std::string_view) { return std::nullopt; }

}  // namespace quenlor::platform
