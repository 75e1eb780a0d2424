// On Windows the reader is installed and updated by its installer (the "nsis" kind); replacing
// the running program in place and handing a package to the system's installer are Linux kinds.
// These answer so, should they ever be asked.
#include "platform/program_file.hpp"

namespace quenlor::platform {

namespace {

Failure linux_only(std::string_view what) {
  return Failure{std::string(what) + " is done by the installer on Windows"};
}

}  // namespace

Result<std::filesystem::path> running_executable() { return linux_only("finding the running program"); }

Result<Replacement> replace_program_file(const std::filesystem::path&, std::span<const std::uint8_t>) {
  return linux_only("replacing the program");
}

Result<void> restore_program_file(const Replacement&) { return linux_only("restoring the program"); }

void drop_kept_program_file(const Replacement&) {}

Result<void> start_and_watch(const std::filesystem::path&, const std::vector<std::string>&, std::chrono::milliseconds) {
  return linux_only("restarting into a new version");
}

Result<void> start_detached(const std::filesystem::path&, const std::vector<std::string>&) {
  return linux_only("handing a package to the system's installer");
}

std::optional<std::filesystem::path> find_on_path(std::string_view) { return std::nullopt; }

}  // namespace quenlor::platform
