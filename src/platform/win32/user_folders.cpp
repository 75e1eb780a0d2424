// The user's folders from the shell's known folders; the temporary folder from the system.
#include "platform/user_folders.hpp"

#include "platform/win32/owned.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

namespace quenlor::platform {

namespace {

// Gives nullopt when the shell has no path for `id`, so callers see a missing folder as an absent
// value, not as an empty path.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
  // The null token asks for the current user's folder. The shell allocates the text itself, and
  // the caller must release it with CoTaskMemFree.
  const auto path = win32::co_task_text([&id](wchar_t** out) { return SHGetKnownFolderPath(id, 0, nullptr, out); });
  if (!path) return std::nullopt;
  // Copied into a string of its own, because `path` ends with this function.
  return std::filesystem::path(std::wstring(path.get()));
}

}  // namespace

std::optional<std::filesystem::path> user_folder(UserFolder folder) {
  switch (folder) {
    case UserFolder::home:
      return known_folder(FOLDERID_Profile);
    case UserFolder::temp: {
      std::error_code error;
      // The error_code overload reports a missing temporary folder through `error` instead of
      // throwing.
      auto path = std::filesystem::temp_directory_path(error);
      if (error) return std::nullopt;
      return path;
    }
    // Windows keeps settings and data in the roaming folder, caches in the local one.
    case UserFolder::config:
    case UserFolder::data:
      return known_folder(FOLDERID_RoamingAppData);
    case UserFolder::cache:
    case UserFolder::local_data:
    // These three share one folder, so equal file names placed directly in it would collide.
    case UserFolder::runtime:
      return known_folder(FOLDERID_LocalAppData);
    case UserFolder::audio:
      return known_folder(FOLDERID_Music);
    case UserFolder::desktop:
      return known_folder(FOLDERID_Desktop);
    case UserFolder::document:
      return known_folder(FOLDERID_Documents);
    case UserFolder::download:
      return known_folder(FOLDERID_Downloads);
    case UserFolder::picture:
      return known_folder(FOLDERID_Pictures);
    case UserFolder::public_share:
      return known_folder(FOLDERID_Public);
    case UserFolder::templates:
      return known_folder(FOLDERID_Templates);
    case UserFolder::video:
      return known_folder(FOLDERID_Videos);
  }
  // Reached only by a value outside the cases above.
  return std::nullopt;
}

}  // namespace quenlor::platform
