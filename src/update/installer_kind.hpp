#pragma once
// The kind of installer that installed this copy, as the packaging step records it.

#include <string>
#include <string_view>

namespace quenlor::update {

// The packaging step searches the executable for this prefix followed by 16 NUL bytes (the
// prefix alone also occurs elsewhere) and overwrites those bytes with "nsis" or "msi".
inline constexpr std::string_view kInstallerKindMarkerPrefix = "QUENLOR-INSTALLER-KIND:";

// "nsis" or "msi" for a recorded kind, "unknown" for anything else (an unmarked executable).
std::string installer_kind_from_marker(std::string_view recorded);

// The kind recorded in the running executable.
std::string running_installer_kind();

}  // namespace quenlor::update
