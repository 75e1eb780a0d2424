/*
 * Swaps a program's file on disk by hard link and rename, and starts, watches, ends or becomes
 * another program. A replacement picks its names, writes the new file, links the old one to a
 * second name, then renames; afterwards either the old file is renamed back or its second name is
 * dropped. No state is shared in memory between these steps: how far a replacement got is read
 * from the names on disk and the inodes behind them.
 */
#include "platform/program_file.hpp"

#include "platform/posix/hidden_name.hpp"
#include "platform/posix/spawn.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quenlor::platform {
namespace {

struct FileDescriptor {
  int value = -1;
  explicit FileDescriptor(int fd) : value(fd) {}
  ~FileDescriptor() {
    if (value >= 0) close(value);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // Closes now, so that a failing close (a full disk on some file systems) is seen.
  int release_and_close() { return close(std::exchange(value, -1)); }
};

// Takes the error by value, so errno is read at the call, before the string building here can
// change it.
Failure file_failure(std::string_view action, const std::filesystem::path& path, int error) {
  return Failure{"cannot " + std::string(action) + " " + path.string() + ": " + std::strerror(error)};
}

// O_EXCL refuses a name that exists, even a dangling symbolic link, and the umask narrows 0755. A
// failure past this point can leave a partial file, which the caller unlinks.
Result<void> write_executable(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755));
  if (file.value < 0) return file_failure("create", path, errno);
  std::size_t written = 0;
  // One write may take only part of the data: of 10 bytes, 4 and then 6, with `written` going 0,
  // 4, 10. Empty input skips the loop.
  while (written < bytes.size()) {
    const ssize_t n = write(file.value, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return file_failure("write", path, n < 0 ? errno : ENOSPC);
    written += static_cast<std::size_t>(n);
  }
  // On disk before it takes the old file's name: a crash must not leave a half-written program.
  if (fsync(file.value) != 0) return file_failure("write", path, errno);
  // The member is -1 from here, so the destructor cannot close the same number again after another
  // thread has been given it.
  if (file.release_and_close() != 0) return file_failure("write", path, errno);
  return {};
}

}  // namespace

// Linux adds " (deleted)" to this link's text once the running file's name is removed or replaced,
// so the path has to be asked for before a replacement.
Result<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Failure{"cannot find the running program's file: " + error.message()};
  return path;
}

Replacement replacement_beside(const std::filesystem::path& target) {
  const auto folder = target.parent_path();
  const std::string stem = target.filename().string();
  return Replacement{target, hidden_name(folder, stem + "-new"), hidden_name(folder, stem + "-old")};
}

Result<void> replace_program_file(const Replacement& replacement, std::span<const std::uint8_t> bytes) {
  if (auto failure = write_executable(replacement.fresh, bytes); !failure.ok()) {
    unlink(replacement.fresh.c_str());
    return failure.error();
  }
  // link fails when `kept` exists, so an older kept file is not overwritten, and `target` keeps
  // its name throughout: there is no moment without a program there.
  if (link(replacement.target.c_str(), replacement.kept.c_str()) != 0) {
    // Saved first, because unlink may set errno itself.
    const int error = errno;
    unlink(replacement.fresh.c_str());
    return file_failure("keep the old program as", replacement.kept, error);
  }
  if (rename(replacement.fresh.c_str(), replacement.target.c_str()) != 0) {
    const int error = errno;
    unlink(replacement.fresh.c_str());
    unlink(replacement.kept.c_str());
    return file_failure("put the new program in place of", replacement.target, error);
  }
  return {};
}

Result<Restored> restore_program_file(const Replacement& replacement) {
  unlink(replacement.fresh.c_str());
  struct stat kept {};
  struct stat target {};
  if (lstat(replacement.kept.c_str(), &kept) != 0) {
    if (errno == ENOENT) return Restored::KeptGone;
    return file_failure("put the old program back from", replacement.kept, errno);
  }
  // Both names still on the old file (the new one never took its place): rename would leave
  // both, so the second name goes.
  if (stat(replacement.target.c_str(), &target) == 0 && target.st_dev == kept.st_dev && target.st_ino == kept.st_ino) {
    unlink(replacement.kept.c_str());
    return Restored::Back;
  }
  if (rename(replacement.kept.c_str(), replacement.target.c_str()) != 0) {
    // `kept` was there at the lstat; if another process has dropped it since, the confirmation won
    // and the new file stays.
    if (errno == ENOENT) return Restored::KeptGone;
    return file_failure("put the old program back from", replacement.kept, errno);
  }
  return Restored::Back;
}

bool drop_kept_program_file(const Replacement& replacement) { return unlink(replacement.kept.c_str()) == 0; }

// Compares device and inode, not paths. After a replacement the old process still runs the old
// inode, so this is false for `target` and true for `kept`. A failing stat gives false.
bool runs_program_file(const std::filesystem::path& path) {
  struct stat running {};
  struct stat file {};
  return stat("/proc/self/exe", &running) == 0 && stat(path.c_str(), &file) == 0 && running.st_dev == file.st_dev &&
         running.st_ino == file.st_ino;
}

Result<WatchedStart> start_and_watch(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                     std::chrono::milliseconds limit, const std::function<bool()>& confirmed) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto spawned = spawn_in_own_session("the new version", program, std::move(argv));
  if (!spawned.ok()) return spawned.error();
  WatchedStart started;
  started.process = spawned.value();
  const auto end = std::chrono::steady_clock::now() + limit;
  // Each round polls the child, then `confirmed`, then the clock, so even a limit of 0 gets one
  // full check. WNOHANG makes waitpid return 0 while the child runs.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(static_cast<pid_t>(started.process), &status, WNOHANG);
    // Asked after waitpid: a program that reported and then ended has started well.
    if (confirmed()) {
      started.outcome = WatchedStart::Outcome::Confirmed;
      return started;
    }
    if (done == started.process) {
      started.outcome = WatchedStart::Outcome::Ended;
      // Without WUNTRACED, waitpid reports only ended children, so one that did not exit was
      // killed by a signal.
      started.ended_how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                            : "was ended by signal " + std::to_string(WTERMSIG(status));
      return started;
    }
    if (std::chrono::steady_clock::now() >= end) return started;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Needs the process id of a successful start: with the default 0, both kills would hit the
// caller's own process group. The final waitpid blocks until the child is gone and reaps it, so no
// zombie stays.
void end_started_program(const WatchedStart& started) {
  const auto process = static_cast<pid_t>(started.process);
  // Its session's process group is its own: the web processes it started go with it.
  kill(-process, SIGKILL);
  kill(process, SIGKILL);
  int status = 0;
  waitpid(process, &status, 0);
}

Failure restart_as(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Points into the strings of `argv`, which must not grow or change until execv has read them.
  // execv needs the closing null.
  std::vector<char*> pointers;
  for (auto& argument : argv)
    pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  execv(program.c_str(), pointers.data());
  return file_failure("start", program, errno);
}

Result<void> start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto spawned = spawn_in_own_session("the installer", program, std::move(argv));
  if (!spawned.ok()) return spawned.error();
  return {};
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/bin:/bin";
  while (!folders.empty()) {
    const auto colon = folders.find(':');
    // With "/usr/bin:/bin" the first round takes "/usr/bin" and leaves "/bin"; the second finds no
    // colon, takes the rest and empties `folders`, which ends the loop.
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
    // An empty entry traditionally means the current folder; it is skipped here.
    if (folder.empty()) continue;
    const auto candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace quenlor::platform
