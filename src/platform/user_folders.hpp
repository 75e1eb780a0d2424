#pragma once
// The user's well-known folders, as the shell's path module names them to pages.

#include <filesystem>
#include <optional>

namespace quenlor::platform {

enum class UserFolder {
  home,
  temp,
  cache,
  config,
  data,
  local_data,
  runtime,
  audio,
  desktop,
  document,
  download,
  picture,
  public_share,
  templates,
  video,
};

// The folder's path; nullopt when this system does not know it.
std::optional<std::filesystem::path> user_folder(UserFolder folder);

}  // namespace quenlor::platform
