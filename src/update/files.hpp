#pragma once

#include "util/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace quenlor::update {

// Writes `bytes` to `path`, creating or replacing the file; the failure carries the file
// system's reason and names the path.
std::optional<Failure> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace quenlor::update
