#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quenlor::site {

using Bytes = std::vector<std::uint8_t>;

// Where the site request resolver finds files by entry key ("/" + path).
class SiteSource {
 public:
  virtual ~SiteSource() = default;
  // The file's bytes in a buffer the caller owns, or nullopt when there is no such file.
  virtual std::optional<Bytes> look_up(std::string_view key) const = 0;
};

}  // namespace quenlor::site
