/*
 * Swaps a program file on disk and starts programs that run on by themselves. A swap writes the
 * new bytes under a hidden name, gives the old file a second name and renames the new file over
 * the target. The Replacement it returns is then used up either by restore_program_file or by
 * drop_kept_program_file, since both take away the kept name.
 */
#include "platform/program_file.hpp"

#include "platform/posix/spawn.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace quenlor::platform {
namespace {

// Owns one descriptor and closes it on every way out; a negative value, as a failed open gives, is
// left alone.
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

Failure file_failure(std::string_view action, const std::filesystem::path& path, int error) {
  return Failure{"cannot " + std::string(action) + " " + path.string() + ": " + std::strerror(error)};
}

// A name in `folder` that no file has, beginning with "." so file managers hide it.
std::filesystem::path hidden_name(const std::filesystem::path& folder, const std::string& stem) {
  // One generator per thread, seeded on first use, so concurrent calls share no state.
  static thread_local std::mt19937 random{std::random_device{}()};
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, 'x');
  for (char& c : suffix)
    c = kLetters[random() % kLetters.size()];
  return folder / ("." + stem + "-" + suffix);
}

Result<void> write_executable(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755));
  if (file.value < 0) return file_failure("create", path, errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from written until all are out.
    const ssize_t n = write(file.value, bytes.data() + written, bytes.size() - written);
    // A signal that arrived before any byte was written is no failure; the same write is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 sets no errno and would loop forever, so it is reported as a full disk.
    if (n <= 0) return file_failure("write", path, n < 0 ? errno : ENOSPC);
    written += static_cast<std::size_t>(n);
  }
  // On disk before it takes the old file's name: a crash must not leave a half-written program.
  if (fsync(file.value) != 0) return file_failure("write", path, errno);
  // The member becomes -1 before the close, so the destructor does not close the same number
  // again, even when this close fails.
  if (file.release_and_close() != 0) return file_failure("write", path, errno);
  return {};
}

}  // namespace

Result<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return Failure{"cannot find the running program's file: " + error.message()};
  return path;
}

Result<Replacement> replace_program_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  const auto folder = target.parent_path();
  const std::string stem = target.filename().string();
  const auto fresh = hidden_name(folder, stem + "-new");
  if (auto failure = write_executable(fresh, bytes); !failure.ok()) {
    unlink(fresh.c_str());
    return failure.error();
  }
  Replacement replacement{target, hidden_name(folder, stem + "-old")};
  // A hard link rather than a rename: target keeps its name throughout, so there is no moment
  // without a program at that path.
  if (link(target.c_str(), replacement.kept.c_str()) != 0) {
    // unlink may change errno, so the reason is saved before cleaning up.
    const int error = errno;
    unlink(fresh.c_str());
    return file_failure("keep the old program as", replacement.kept, error);
  }
  // From here on target names the new file, while the old one lives on under the kept name only.
  if (rename(fresh.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(fresh.c_str());
    unlink(replacement.kept.c_str());
    return file_failure("put the new program in place of", target, error);
  }
  return replacement;
}

Result<void> restore_program_file(const Replacement& replacement) {
  // The rename replaces the new program and uses up the kept name in one step, so nothing is left
  // to drop afterwards.
  if (rename(replacement.kept.c_str(), replacement.target.c_str()) != 0) {
    return file_failure("put the old program back from", replacement.kept, errno);
  }
  return {};
}

void drop_kept_program_file(const Replacement& replacement) { unlink(replacement.kept.c_str()); }

Result<void> start_and_watch(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             std::chrono::milliseconds limit, const std::function<bool()>& confirmed) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto spawned = spawn_in_own_session("the new version", program, std::move(argv));
  if (!spawned.ok()) return spawned.error();
  const pid_t child = spawned.value();
  // The steady clock keeps the limit right when the system time is changed meanwhile.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // WNOHANG returns 0 while the child is running; status means something only when the child's
    // id comes back.
    const pid_t done = waitpid(child, &status, WNOHANG);
    // Asked after waitpid: a program that reported and then ended has started well.
    if (confirmed()) return {};
    if (done == child) {
      // An exit(3) reads "ended with status 3", a kill by SIGKILL "was ended by signal 9".
      const std::string how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                                : "was ended by signal " + std::to_string(WTERMSIG(status));
      return Failure{"the new version " + program.string() + " " + how + " before it showed its first page"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Reaching the limit counts as a good start even without confirmation, so a slow program is not
  // reported as failed.
  return {};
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
    // With "/a:/b" the first round takes "/a" and leaves "/b"; without a colon, substr up to npos
    // takes all that remains.
    const std::string_view folder = folders.substr(0, colon);
    folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
    // Shells read an empty entry as the current folder; here it is skipped.
    if (folder.empty()) continue;
    const auto candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace quenlor::platform
