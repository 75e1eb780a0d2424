#pragma once
// The kind of installer that installed this copy, as the packaging step records it.

#include <string>
#include <string_view>

namespace quenlor::update {

// The packaging step searches the executable for this prefix followed by 16 NUL bytes (the
// prefix alone also occurs elsewhere) and overwrites those bytes with the kind: "nsis" or "msi"
// on Windows, "deb" or "portable" on Linux (packaging/mark_installer_kind.sh).
inline constexpr std::string_view kInstallerKindMarkerPrefix = "QUENLOR-INSTALLER-KIND:";

// The recorded kind ("nsis", "msi", "deb", "portable"), "unknown" for anything else (an
// unmarked executable).
std::string installer_kind_from_marker(std::string_view recorded);

// The kind recorded in the running executable.
std::string running_installer_kind();

}  // namespace quenlor::update
