#pragma once
// What this copy of the program tells the update server about itself.

#include "update/release.hpp"

namespace quenlor::update {

// The target and processor family are fixed when the program is compiled; the installer kind
// is read from the mark the packaging step wrote into the executable.
PlatformIdentity running_identity();

}  // namespace quenlor::update
