#include "platform/file_steps.hpp"
#include "platform/files_together.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quenlor::platform {

namespace file_steps {

namespace {

StepFailure failure(int error) { return StepFailure{error == EEXIST, std::strerror(error)}; }

Step write_all(int fd, std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failure(n < 0 ? errno : ENOSPC);
    written += static_cast<std::size_t>(n);
  }
  // On disk before it takes the target's name: a crash must not leave a half-written file there.
  if (fsync(fd) != 0) return failure(errno);
  return std::nullopt;
}

}  // namespace

Step create_new_file(const std::filesystem::path& path, std::string_view text) {
  // O_EXCL: a link at the name is an existing name, never followed; O_NOFOLLOW says so twice.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return failure(errno);
  Step done = write_all(fd, text);
  if (close(fd) != 0 && !done) done = failure(errno);
  if (done) unlink(path.c_str());
  return done;
}

Step keep_as(const std::filesystem::path& target, const std::filesystem::path& kept) {
  // A second name for the file itself (a link, not what it leads to).
  if (linkat(AT_FDCWD, target.c_str(), AT_FDCWD, kept.c_str(), 0) == 0) return std::nullopt;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK) return failure(errno);
  // A file system without second names (FAT): the old file moves aside, unless it is a folder.
  struct stat status {};
  if (lstat(target.c_str(), &status) != 0) return failure(errno);
  if (S_ISDIR(status.st_mode)) return failure(EISDIR);
  if (renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0) return failure(errno);
  return std::nullopt;
}

Step rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return failure(errno);
  return std::nullopt;
}

void remove_name(const std::filesystem::path& path) { unlink(path.c_str()); }

}  // namespace file_steps

bool name_taken(const std::filesystem::path& path) {
  struct stat status {};
  // A name that cannot be looked at counts as taken: asking once too often loses nothing.
  return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

}  // namespace quenlor::platform
