#include "platform/installer.hpp"

#include "platform/posix/spawn.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quenlor::platform {
namespace {

Failure cannot_start(const std::filesystem::path& program, int error) {
  return Failure{"could not start the installer " + program.string() + ": " + std::strerror(error)};
}

}  // namespace

Result<void> start_installer(const std::filesystem::path& program, const std::string& parameters) {
  // A file we wrote or unpacked carries no execute bit; opening it is the point, so grant it
  // to the owner. A bare name (found on PATH) is left alone.
  if (program.has_parent_path()) {
    struct stat info {};
    if (stat(program.c_str(), &info) != 0) return cannot_start(program, errno);
    if ((info.st_mode & S_IXUSR) == 0 && chmod(program.c_str(), info.st_mode | S_IXUSR) != 0) {
      return cannot_start(program, errno);
    }
  }
  std::vector<std::string> arguments = split_windows_command_line(parameters);
  arguments.insert(arguments.begin(), program.string());
  auto spawned = spawn_in_own_session("the installer", program, std::move(arguments));
  if (!spawned.ok()) return spawned.error();
  return {};
}

}  // namespace quenlor::platform
