#pragma once

#include "util/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenlor::update {

// Writes `bytes` to `path`, creating or replacing the file; the failure carries the file
// system's reason and names the path.
Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The name under which the installer copy is saved on the desktop. Windows copies always use
// "Quenlor_<version>_x64-setup.exe". On Linux the name says what the file is:
// "Quenlor_<version>_amd64.deb" for a Debian package, "Quenlor_<version>_x86_64-portable" for
// the program itself, and the Windows name for anything a Linux copy cannot use.
std::string desktop_copy_name(std::string_view target, std::string_view arch, const std::string& version,
                              std::span<const std::uint8_t> bytes);

// Whether a desktop copy with this name is a program the user runs (it is made executable).
bool desktop_copy_is_program(std::string_view name);

}  // namespace quenlor::update
