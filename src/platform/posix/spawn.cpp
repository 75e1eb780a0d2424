#include "platform/posix/spawn.hpp"

#include <spawn.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quenlor::platform {
namespace {

// A posix_spawn settings object, destroyed when it goes out of scope.
template <typename T, int (*Init)(T*), int (*Destroy)(T*)>
struct SpawnSetting {
  T value;
  bool ready = false;
  SpawnSetting() { ready = Init(&value) == 0; }
  ~SpawnSetting() {
    if (ready) Destroy(&value);
  }
  SpawnSetting(const SpawnSetting&) = delete;
  SpawnSetting& operator=(const SpawnSetting&) = delete;
};
using SpawnAttributes = SpawnSetting<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;
using SpawnFileActions =
    SpawnSetting<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;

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
  // Libraries (GLib, WebKit, libcurl) open descriptors without close-on-exec, sockets among
  // them; an installer, pkexec's root shell or the next version must not inherit them.
  SpawnFileActions actions;
  if (!actions.ready) return cannot_start(ENOMEM);
  if (const int error = posix_spawn_file_actions_addclosefrom_np(&actions.value, 3); error != 0) {
    return cannot_start(error);
  }
  pid_t child = 0;
  const int error = posix_spawnp(&child, program.c_str(), &actions.value, &attributes.value, pointers.data(), environ);
  if (error != 0) return cannot_start(error);
  return child;
}

}  // namespace quenlor::platform
