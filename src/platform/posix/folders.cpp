#include "platform/folders.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace quenlor::platform {
namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Reads XDG_DESKTOP_DIR from user-dirs.dirs: a line XDG_DESKTOP_DIR="$HOME/…" or an absolute
// path in double quotes, as xdg-user-dirs writes it.
std::optional<std::filesystem::path> from_user_dirs(const std::filesystem::path& config_home,
                                                    const std::string& home) {
  std::ifstream file(config_home / "user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  while (std::getline(file, line)) {
    std::string_view text = line;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (!text.starts_with(kKey)) continue;
    text.remove_prefix(kKey.size());
    if (text.size() < 2 || text.front() != '"') return std::nullopt;
    const auto close = text.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(1, close - 1);
    std::string path;
    if (value.starts_with("$HOME")) {
      path = home + std::string(value.substr(5));
    } else if (value.starts_with("/")) {
      path = std::string(value);
    } else {
      return std::nullopt;
    }
    return std::filesystem::path(path);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> desktop_folder() {
  const auto home = environment("HOME");
  if (!home) return std::nullopt;
  const std::filesystem::path config_home =
      environment("XDG_CONFIG_HOME").value_or(std::filesystem::path(*home) / ".config");
  if (auto configured = from_user_dirs(config_home, *home)) return configured;
  return std::filesystem::path(*home) / "Desktop";
}

Outcome<std::filesystem::path> temp_folder() {
  std::error_code error;
  auto path = std::filesystem::temp_directory_path(error);
  if (error) return Failure{"cannot find the temporary folder: " + error.message()};
  return path;
}

Outcome<std::filesystem::path> make_unique_folder(const std::filesystem::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    const int error = errno;
    return Failure{"cannot create the folder " + pattern + ": " + std::strerror(error)};
  }
  return std::filesystem::path(buffer.data());
}

}  // namespace quenlor::platform
