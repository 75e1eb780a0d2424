// One HTTPS GET through the program's own client (libcurl on the system's TLS), for the test
// that runs it under Wine against a loopback server: https_probe <url> [<CA file>].
// Prints "status <code> bytes <n>" and exits 0, or "failure: <text>" and exits 1.
#include "blocking_get.hpp"
#include "probe_files.hpp"
#include "platform/installer.hpp"

#include <cstdio>
#include <string>

int main() {
  const auto arguments = quenlor::platform::own_arguments();
  if (arguments.empty() || arguments.size() > 2) {
    std::fprintf(stderr, "usage: https_probe <url> [<CA file>]\n");
    return 2;
  }
  quenlor::net::ClientOptions options;
  options.response_timeout = std::chrono::seconds(30);
  options.body_timeout = std::chrono::seconds(30);
  if (arguments.size() == 2) {
    options.extra_ca_pem = quenlor::test::read_whole_file(arguments[1]);
    if (!options.extra_ca_pem) {
      std::fprintf(stderr, "cannot read %s\n", arguments[1].c_str());
      return 2;
    }
  }
  const auto outcome = quenlor::test::blocking_get(arguments[0], options);
  if (!outcome.ok()) {
    std::printf("failure: %s\n", outcome.error().message.c_str());
    return 1;
  }
  const auto& response = outcome.value();
  std::printf("status %ld bytes %zu\n", response.status, response.body.size());
  return 0;
}
