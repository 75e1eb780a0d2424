#include "platform/installer.hpp"

#include <spawn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

extern char** environ;

namespace quenlor::platform {
namespace {

struct SpawnAttributes {
  posix_spawnattr_t value;
  bool ready = false;
  SpawnAttributes() { ready = posix_spawnattr_init(&value) == 0; }
  ~SpawnAttributes() {
    if (ready) posix_spawnattr_destroy(&value);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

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
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  if (!attributes.ready) return cannot_start(program, ENOMEM);
  // A session of its own, so the installer is not ended with our process group.
  posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes.value, argv.data(), environ);
  if (error != 0) return cannot_start(program, error);
  return {};
}

}  // namespace quenlor::platform
