#include "update/files.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace quenlor::update {

Result<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  const auto failure = [&path] {
    return Failure{"cannot write " + path.string() + ": " + std::error_code(errno, std::generic_category()).message()};
  };
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return failure();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return failure();
  if (std::fclose(file.release()) != 0) return failure();
  return {};
}

}  // namespace quenlor::update
