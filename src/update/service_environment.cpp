#include "update/service_environment.hpp"

#include "platform/installer.hpp"
#include "update/platform_identity.hpp"

#include <cstdio>

namespace quenlor::update {
namespace {

void log_to_standard_error(std::string_view line) {
  // One write per line, so lines from concurrent tasks do not interleave.
  const std::string text = std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

ServiceEnvironment running_environment() {
  ServiceEnvironment environment;
  environment.identity = running_identity();
  environment.log = log_to_standard_error;
  environment.own_arguments = platform::own_arguments();
  environment.linux_install = running_linux_install_settings(environment.own_arguments);
  return environment;
}

}  // namespace quenlor::update
