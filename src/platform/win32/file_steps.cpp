#include "platform/file_steps.hpp"
#include "platform/files_together.hpp"

#include "platform/win32/utf16.hpp"

#include <windows.h>

#include <algorithm>

namespace quenlor::platform {

namespace file_steps {

namespace {

StepFailure failure(DWORD error) {
  return StepFailure{error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS, win32::error_text(error)};
}

Step write_all(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 30));
    DWORD written = 0;
    if (!WriteFile(file, text.data(), chunk, &written, nullptr)) return failure(GetLastError());
    if (written == 0) return failure(ERROR_DISK_FULL);
    text.remove_prefix(written);
  }
  // On disk before it takes the target's name: a crash must not leave a half-written file there.
  if (!FlushFileBuffers(file)) return failure(GetLastError());
  return std::nullopt;
}

}  // namespace

Step create_new_file(const std::filesystem::path& path, std::string_view text) {
  // CREATE_NEW fails on any existing name; FILE_FLAG_OPEN_REPARSE_POINT keeps a link (a symbolic
  // link or junction) at the name from being followed.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failure(GetLastError());
  Step done = write_all(file, text);
  // Closed here rather than by an owner, so that a failing close is seen.
  if (!CloseHandle(file) && !done) done = failure(GetLastError());
  if (done) DeleteFileW(path.c_str());
  return done;
}

Step keep_as(const std::filesystem::path& target, const std::filesystem::path& kept) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failure(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return failure(ERROR_DIRECTORY);
  // A second name for the file (NTFS); on a file system without them (FAT, some shares) the old
  // file moves aside. A link moves as itself, its target untouched.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && CreateHardLinkW(kept.c_str(), target.c_str(), nullptr)) {
    return std::nullopt;
  }
  if (!MoveFileExW(target.c_str(), kept.c_str(), MOVEFILE_WRITE_THROUGH)) return failure(GetLastError());
  return std::nullopt;
}

Step rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return failure(GetLastError());
  }
  return std::nullopt;
}

void remove_name(const std::filesystem::path& path) { DeleteFileW(path.c_str()); }

}  // namespace file_steps

bool name_taken(const std::filesystem::path& path) {
  // GetFileAttributesW looks at a link itself, not at what it leads to.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  // A name that cannot be looked at counts as taken: asking once too often loses nothing.
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace quenlor::platform
