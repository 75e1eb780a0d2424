#pragma once
// CA certificates trusted in addition to the system roots (a test build's loopback servers).

#include "util/result.hpp"

#include <curl/curl.h>

#include <optional>
#include <string>

namespace quenlor::net {

struct ExtraCa {
  std::string pem;  // empty: none
};

// The CA file named by this build's settings. A release build names none and reads nothing; a
// test build that names a file which cannot be read fails clearly instead of silently trusting
// only the system roots.
Result<ExtraCa> compiled_extra_ca();

// Adds the certificates to the handle's trust store next to the system roots. `ca` must
// outlive the transfer.
Result<void> install_extra_ca(CURL* handle, const ExtraCa& ca);

}  // namespace quenlor::net
