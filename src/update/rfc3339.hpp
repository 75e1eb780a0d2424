#pragma once

#include "util/result.hpp"

#include <optional>
#include <string_view>

namespace quenlor::update {

// Checks an RFC 3339 date-time ("2026-12-15T13:00:00Z", "…T13:00:00.5+08:00"); the separator
// may be "T", "t" or a space and the zone "Z" or "z". The failure gives the reason.
Result<void> check_rfc3339(std::string_view text);

}  // namespace quenlor::update
