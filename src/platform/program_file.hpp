#pragma once
// Replacing the program's own file and starting programs that outlive this process: what a
// self-contained copy needs to update itself, and what hands a package to the system's installer.

#include "util/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenlor::platform {

// The file this process was started from.
Result<std::filesystem::path> running_executable();

// A new program file put in place of an old one; the old file stays reachable under `kept`
// until the new one has been seen to start.
struct Replacement {
  std::filesystem::path target;
  std::filesystem::path kept;
};

// Writes `bytes` beside `target` (in the same folder, so the rename stays on one file system),
// makes the file executable and flushes it, keeps a second name for the old file, then renames
// the new file over `target` in one step. On failure `target` is unchanged and nothing is left.
Result<Replacement> replace_program_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Puts the old file back in place of the new one.
Result<void> restore_program_file(const Replacement& replacement);

// Drops the old file's second name once the new program has started.
void drop_kept_program_file(const Replacement& replacement);

// Starts `program` with `arguments` in a session of its own and watches it until `confirmed()`
// holds (it reported that it started well) or `limit` has passed: a failure, naming the program
// and the reason, when it cannot be started or ends before either.
Result<void> start_and_watch(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             std::chrono::milliseconds limit, const std::function<bool()>& confirmed);

// Starts `program` (a path, or a name looked up on PATH) with `arguments` in a session of its
// own, without waiting for it.
Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The full path of an executable `name` on PATH, if there is one.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace quenlor::platform
