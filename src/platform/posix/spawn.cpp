#include "platform/posix/spawn.hpp"

#include <spawn.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

Result<pid_t> spawn_in_own_session(std::string_view what, const std::filesystem::path& program,
                                   std::vector<std::string> argv) {
  const auto cannot_start = [&](int error) {
    return Failure{"could not start " + std::string(what) + " " + program.string() + ": " + std::strerror(error)};
  };
  std::vector<char*> pointers;
  for (auto& argument : argv)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  SpawnAttributes attributes;
  if (!attributes.ready) return cannot_start(ENOMEM);
  posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), nullptr, &attributes.value, pointers.data(), environ);
  if (error != 0) return cannot_start(error);
  return child;
}

}  // namespace quenlor::platform
