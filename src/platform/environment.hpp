#pragma once
// The process environment, read as UTF-8 text on every system.

#include <optional>
#include <string>

namespace quenlor::platform {

// The value of the environment variable `name`; nullopt when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace quenlor::platform
