#include "directory_source.hpp"

#include <fstream>
#include <iterator>

namespace quenlor::serve {

std::optional<site::Bytes> DirectorySource::look_up(std::string_view key) const {
  if (!key.starts_with('/') || key.find('\0') != std::string_view::npos) return std::nullopt;
  std::filesystem::path relative;
  std::size_t start = 1;
  while (start <= key.size()) {
    const auto end = key.find('/', start);
    const auto segment = key.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos) {
      return std::nullopt;
    }
    relative /= std::string(segment);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const auto path = root_ / relative;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return site::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quenlor::serve
