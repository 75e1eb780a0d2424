#pragma once
// Folders the update flow writes into.

#include "util/result.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace quenlor::platform {

// The user's desktop folder (the XDG desktop folder on Linux, the Desktop known folder on
// Windows); nullopt when it cannot be determined.
std::optional<std::filesystem::path> desktop_folder();

// The system's temporary folder.
Result<std::filesystem::path> temp_folder();

// Creates a new folder in `parent` named `prefix` followed by six random characters.
Result<std::filesystem::path> make_unique_folder(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace quenlor::platform
