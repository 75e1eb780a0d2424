// libFuzzer target: a manifest body read the way the update check reads it (JSON, then the
// release reader, then the choice of this platform's entry) never crashes, and every failure
// is a text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/json_text.hpp"
#include "update/release.hpp"

namespace {

using quenlor::update::PlatformIdentity;

const PlatformIdentity kIdentities[] = {
    {"linux", "x86_64", "unknown"},
    {"windows", "x86_64", "nsis"},
    {"windows", "x86_64", "msi"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto manifest = quenlor::update::read_json_text(body);
  if (!manifest.ok()) {
    if (manifest.error().message.empty()) std::abort();
    return 0;
  }
  const auto release = quenlor::update::read_release(manifest.value());
  if (!release.ok()) {
    if (release.error().message.empty()) std::abort();
    return 0;
  }
  const auto& read = release.value();
  (void)read.version.to_string();
  for (const auto& identity : kIdentities)
    (void)quenlor::update::choose_platform_entry(read, identity);
  return 0;
}
