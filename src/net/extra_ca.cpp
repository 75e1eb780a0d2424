#include "net/extra_ca.hpp"

#include <fstream>
#include <sstream>

#ifndef QUENLOR_UPDATE_EXTRA_CA
#define QUENLOR_UPDATE_EXTRA_CA ""
#endif

namespace quenlor::net {

Result<ExtraCa> compiled_extra_ca() {
  constexpr std::string_view kPath = QUENLOR_UPDATE_EXTRA_CA;
  if (kPath.empty()) return ExtraCa{};
  std::ifstream file{std::string(kPath), std::ios::binary};
  std::ostringstream text;
  if (!file || !(text << file.rdbuf())) {
    return Failure{"cannot read the extra CA file " + std::string(kPath)};
  }
  return ExtraCa{text.str()};
}

}  // namespace quenlor::net
