#pragma once
// Starting a child process in a session of its own, so that it is not ended with this
// program's process group.

#include "util/result.hpp"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quenlor::platform {

// Spawns `program` (a path, or a bare name looked up on PATH) with `argv` (its first element is
// the program's own name), this process's environment and only its descriptors 0–2. The child's process
// id, or a failure "could not start <what> <program>: <reason>".
Result<pid_t> spawn_in_own_session(std::string_view what, const std::filesystem::path& program,
                                   std::vector<std::string> argv);

}  // namespace quenlor::platform
