#include "platform/held_file.hpp"

#include "platform/posix/hidden_name.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quenlor::platform {
namespace {

constexpr std::size_t kMostRead = std::size_t(64) << 10;

Failure cannot(std::string_view action, const std::filesystem::path& path, int error) {
  return Failure{"cannot " + std::string(action) + " " + path.string() + ": " + std::strerror(error)};
}

bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// The whole of a regular file (a device or a pipe in its place is not read).
std::optional<std::string> read_regular_file(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMostRead) return std::nullopt;
  }
}

}  // namespace

HeldFile::HeldFile(std::filesystem::path path, long handle, std::string contents)
    : path_(std::move(path)), handle_(handle), contents_(std::move(contents)) {}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)), contents_(std::move(other.contents_)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
    contents_ = std::move(other.contents_);
  }
  return *this;
}

HeldFile::~HeldFile() { release(); }

void HeldFile::release() {
  if (handle_ >= 0) close(static_cast<int>(std::exchange(handle_, -1)));
}

void HeldFile::remove() {
  if (handle_ >= 0) unlink(path_.c_str());
  release();
}

Result<HeldFile> create_held_file(const std::filesystem::path& path, const std::string& contents) {
  const auto hidden = hidden_name(path.parent_path(), path.filename().string());
  // Close-on-exec: a started program must not inherit the lock and hold it after this process.
  const int fd = open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return cannot("create", hidden, errno);
  HeldFile held(path, fd, contents);
  int error = 0;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !write_all(fd, contents) || fsync(fd) != 0) error = errno ? errno : EIO;
  // link() makes the new name or fails when anything has it; it never follows a link there.
  if (error == 0 && link(hidden.c_str(), path.c_str()) != 0) error = errno;
  unlink(hidden.c_str());
  if (error != 0) return cannot("create", path, error);
  return held;
}

std::optional<HeldFile> take_abandoned_file(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  auto contents = read_regular_file(fd);
  HeldFile held(path, fd, contents.value_or(std::string()));
  if (!contents || flock(fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return held;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  auto contents = read_regular_file(fd);
  close(fd);
  return contents;
}

}  // namespace quenlor::platform
