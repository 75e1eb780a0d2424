// libFuzzer target: RFC 3339 date-times as a manifest's `pub_date` carries them. No text
// crashes the check, and every refusal has a reason.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/rfc3339.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto checked = quenlor::update::check_rfc3339(text); !checked.ok() && checked.error().message.empty()) {
    std::abort();
  }
  return 0;
}
