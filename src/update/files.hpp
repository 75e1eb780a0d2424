#pragma once

#include "util/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quenlor::update {

// Writes `bytes` to `path`, creating or replacing the file; the failure carries the file
// system's reason and names the path.
Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace quenlor::update
