#pragma once
// Unpacking a ZIP archive held in memory.

#include "util/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quenlor::update {

// Unpacks every entry of the archive into `folder` (which exists). An entry whose name would
// land outside the folder (absolute, or climbing with "..") fails the whole unpacking.
Result<void> unpack_zip(std::span<const std::uint8_t> archive, const std::filesystem::path& folder);

}  // namespace quenlor::update
