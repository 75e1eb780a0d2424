#include "update/files.hpp"

#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quenlor::update {

std::optional<Failure> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const auto failure = [&path] {
    return Failure{"cannot write " + platform::path_text(path) + ": " + std::error_code(errno, std::generic_category()).message()};
  };
  platform::File file = platform::open_file(path, "wb");
  if (!file) return failure();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return failure();
  if (std::fclose(file.release()) != 0) return failure();
  return std::nullopt;
}

}  // namespace quenlor::update
