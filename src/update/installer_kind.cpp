#include "update/installer_kind.hpp"

#include <algorithm>

namespace {

// Kept in the executable as written (volatile, used) so the packaging step can find and patch
// it and the compiler cannot assume its contents.
[[gnu::used]] volatile char quenlor_installer_kind_marker[] = "QUENLOR-INSTALLER-KIND:\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";

}  // namespace

namespace quenlor::update {

std::string installer_kind_from_marker(std::string_view recorded) {
  recorded = recorded.substr(0, std::min(recorded.find('\0'), recorded.size()));
  if (recorded == "nsis" || recorded == "msi" || recorded == "deb" || recorded == "portable") {
    return std::string(recorded);
  }
  return "unknown";
}

std::string running_installer_kind() {
  constexpr std::size_t kTail = sizeof(quenlor_installer_kind_marker) - kInstallerKindMarkerPrefix.size();
  std::string recorded(kTail, '\0');
  for (std::size_t i = 0; i < kTail; ++i) {
    recorded[i] = quenlor_installer_kind_marker[kInstallerKindMarkerPrefix.size() + i];
  }
  return installer_kind_from_marker(recorded);
}

}  // namespace quenlor::update
