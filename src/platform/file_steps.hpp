#pragma once
// The system's steps that write_files_together (files_together.cpp) is made of, one file each:
// posix/file_steps.cpp and win32/file_steps.cpp. Each answers nullopt when done.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quenlor::platform::file_steps {

struct StepFailure {
  bool name_taken = false;  // the name was already taken: another name may do
  std::string reason;       // the system's words
};
using Step = std::optional<StepFailure>;

// Creates `path` as a new file (failing when anything has that name, a link included, which is
// never followed), writes `text` to it and flushes it to the disk. On failure nothing is left.
Step create_new_file(const std::filesystem::path& path, std::string_view text);

// Gives the file (or link) at `target` the further name `kept`, which must be free; `target` may
// lose its name in the move where the file system has no second names.
Step keep_as(const std::filesystem::path& target, const std::filesystem::path& kept);

// Renames `from` to `to` in one step, replacing what `to` names (a link itself, not its target).
Step rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the name `path` (a link itself, not its target); quietly does nothing when it cannot.
void remove_name(const std::filesystem::path& path);

}  // namespace quenlor::platform::file_steps
