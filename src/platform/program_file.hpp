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

// The names one replacement of a program file uses, all in the program's folder (so that every
// rename stays on one file system) and hidden: the new file while it is written, and the old
// file's second name, kept until the new version is confirmed. Every step that decides the
// outcome is one rename or one removal of `kept`, so a process that finds these names on disk
// (the one that replaced the file, the new version, or whichever starts next) can finish a
// roll-back or a clean-up, and two of them cannot both win. On Windows a running program's file
// cannot be removed or written over but can be renamed: putting the old file back there would
// first rename the running new one aside, and its removal wait for the next start.
struct Replacement {
  std::filesystem::path target;
  std::filesystem::path fresh;
  std::filesystem::path kept;
};

// Names beside `target` that no file has yet.
Replacement replacement_beside(const std::filesystem::path& target);

// Writes `bytes` as `fresh` (created exclusively, executable, flushed), gives the old file its
// second name `kept`, then renames `fresh` over `target` in one step. On failure `target` is
// unchanged and neither name is left.
Result<void> replace_program_file(const Replacement& replacement, std::span<const std::uint8_t> bytes);

enum class Restored {
  Back,      // the old file is at `target` again
  KeptGone,  // `kept` was gone already: the new version was confirmed; nothing changed
};

// Puts the old file back in place of the new one by renaming `kept` over `target` (the step that
// decides a roll-back), and drops `fresh` if it was left. Also right when the replacement
// stopped before the new file took `target`'s name.
Result<Restored> restore_program_file(const Replacement& replacement);

// Drops the old file's second name (the step that decides a confirmation). False when it was
// gone already.
bool drop_kept_program_file(const Replacement& replacement);

// Whether this process runs the file that is now at `path`.
bool runs_program_file(const std::filesystem::path& path);

// How a started program stood when its watch ended.
struct WatchedStart {
  enum class Outcome { Confirmed, Ended, StillRunning };
  Outcome outcome = Outcome::StillRunning;
  std::string ended_how;  // for Ended: "ended with status 3", "was ended by signal 9"
  long process = 0;
};

// Starts `program` with `arguments` in a session of its own and watches it until `confirmed()`
// holds, it ends, or `limit` has passed. A failure, naming the program and the reason, when it
// cannot be started.
Result<WatchedStart> start_and_watch(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds limit, const std::function<bool()>& confirmed);

// Ends a watched program that is still running, with the other processes of its session.
void end_started_program(const WatchedStart& started);

// Runs `program` with `arguments` in place of this process. Returns only when it cannot, with
// the reason.
Failure restart_as(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Starts `program` (a path, or a name looked up on PATH) with `arguments` in a session of its
// own, without waiting for it.
Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The full path of an executable `name` on PATH, if there is one.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace quenlor::platform
