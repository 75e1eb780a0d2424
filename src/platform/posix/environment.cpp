/*
 * Copies a variable out of getenv; one that is set but empty gives an empty string, not nullopt.
 */
#include "platform/environment.hpp"

#include <cstdlib>

namespace quenlor::platform {

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace quenlor::platform
