// The XDG base folders from the environment, and the user folders (desktop, music, …) from the
// user-dirs.dirs file that xdg-user-dirs writes.
#include "platform/user_folders.hpp"

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace quenlor::platform {

namespace {

// An empty variable counts as unset, which also lets base_folder call front() on the value without
// a further check.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A base folder: the variable when it holds an absolute path, else the default under home.
std::optional<std::filesystem::path> base_folder(const char* variable, const char* below_home) {
  // A relative value is passed over, not resolved against the current folder: with HOME=/home/u,
  // XDG_CACHE_HOME=cache still gives /home/u/.cache. An absolute value works even without HOME.
  if (auto value = environment(variable); value && value->front() == '/') return std::filesystem::path(*value);
  const auto home = environment("HOME");
  if (!home) return std::nullopt;
  return std::filesystem::path(*home) / below_home;
}

// Reads KEY="$HOME/…" or KEY="/absolute" from user-dirs.dirs, as xdg-user-dirs writes it.
std::optional<std::filesystem::path> from_user_dirs(std::string_view key) {
  const auto home = environment("HOME");
  const auto config_home = base_folder("XDG_CONFIG_HOME", ".config");
  if (!home || !config_home) return std::nullopt;
  // A file that cannot be opened is no special case: the first getline fails and the result is
  // nullopt.
  std::ifstream file(*config_home / "user-dirs.dirs");
  // The "=" belongs to the prefix, so a key does not match a longer one that begins with the same
  // letters.
  const std::string prefix = std::string(key) + "=";
  std::string line;
  while (std::getline(file, line)) {
    std::string_view text = line;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
      text.remove_prefix(1);
    if (!text.starts_with(prefix)) continue;
    text.remove_prefix(prefix.size());
    // The first line with the key decides; a malformed value ends the search, and later lines are
    // not consulted.
    if (text.size() < 2 || text.front() != '"') return std::nullopt;
    const auto close = text.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    // For "$HOME/Music" in its quotes, close is 12, so the value is the 11 characters from
    // position 1.
    const std::string_view value = text.substr(1, close - 1);
    // Joined as text, because the path operator / would let the absolute rest "/Music" replace the
    // home folder. With HOME=/home/u the result is /home/u/Music.
    if (value.starts_with("$HOME")) return std::filesystem::path(*home + std::string(value.substr(5)));
    if (value.starts_with("/")) return std::filesystem::path(std::string(value));
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> user_folder(UserFolder folder) {
  switch (folder) {
    case UserFolder::home:
      if (auto home = environment("HOME")) return std::filesystem::path(*home);
      return std::nullopt;
    case UserFolder::temp: {
      std::error_code error;
      // The overload with an error code reports a missing folder without throwing.
      auto path = std::filesystem::temp_directory_path(error);
      if (error) return std::nullopt;
      return path;
    }
    case UserFolder::cache:
      return base_folder("XDG_CACHE_HOME", ".cache");
    case UserFolder::config:
      return base_folder("XDG_CONFIG_HOME", ".config");
    case UserFolder::data:
    // Both names lead to the same folder here.
    case UserFolder::local_data:
      return base_folder("XDG_DATA_HOME", ".local/share");
    case UserFolder::runtime:
      if (auto runtime = environment("XDG_RUNTIME_DIR")) return std::filesystem::path(*runtime);
      return base_folder("XDG_CACHE_HOME", ".cache");  // where no session provides one
    case UserFolder::desktop:
      if (auto desktop = from_user_dirs("XDG_DESKTOP_DIR")) return desktop;
      // Among the folders looked up in user-dirs.dirs, the desktop alone has a fallback; the
      // others give nullopt when the file does not name them.
      if (auto home = user_folder(UserFolder::home)) return *home / "Desktop";
      return std::nullopt;
    case UserFolder::audio:
      return from_user_dirs("XDG_MUSIC_DIR");
    case UserFolder::document:
      return from_user_dirs("XDG_DOCUMENTS_DIR");
    case UserFolder::download:
      return from_user_dirs("XDG_DOWNLOAD_DIR");
    case UserFolder::picture:
      return from_user_dirs("XDG_PICTURES_DIR");
    case UserFolder::public_share:
      return from_user_dirs("XDG_PUBLICSHARE_DIR");
    case UserFolder::templates:
      return from_user_dirs("XDG_TEMPLATES_DIR");
    case UserFolder::video:
      return from_user_dirs("XDG_VIDEOS_DIR");
  }
  // Reached only by a value outside the enumerators, as each case above returns.
  return std::nullopt;
}

}  // namespace quenlor::platform
