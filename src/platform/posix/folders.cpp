/*
 * Finds the desktop and temporary folders and creates uniquely named ones, turning system errors
 * into Failure texts.
 */
#include "platform/folders.hpp"

#include "platform/user_folders.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace quenlor::platform {

std::optional<std::filesystem::path> desktop_folder() { return user_folder(UserFolder::desktop); }

Result<std::filesystem::path> temp_folder() {
  std::error_code error;
  auto path = std::filesystem::temp_directory_path(error);
  if (error) return Failure{"cannot find the temporary folder: " + error.message()};
  return path;
}

Result<std::filesystem::path> make_unique_folder(const std::filesystem::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it gets a writable copy with a closing NUL;
  // pattern keeps the X's for the message.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    // Saved first, because building the message may change errno.
    const int error = errno;
    return Failure{"cannot create the folder " + pattern + ": " + std::strerror(error)};
  }
  return std::filesystem::path(buffer.data());
}

}  // namespace quenlor::platform
