#include "directory_source.hpp"

#include <fstream>
#include <iterator>

namespace quenlor::serve {
namespace {

// Whether `path` is `folder` or lies inside it (both canonical: no links, no "." or "..").
bool is_within(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto inside = path.begin();
  for (const auto& part : folder) {
    if (part.empty()) continue;  // the empty name a trailing separator leaves
    if (inside == path.end() || *inside != part) return false;
    ++inside;
  }
  return true;
}

}  // namespace

DirectorySource::DirectorySource(const std::filesystem::path& root) {
  std::error_code error;
  root_ = std::filesystem::canonical(root, error);
  if (error) root_.clear();  // nothing is served from a folder that cannot be found
}

std::optional<site::Bytes> DirectorySource::look_up(std::string_view key) const {
  if (root_.empty() || !key.starts_with('/') || key.find('\0') != std::string_view::npos) return std::nullopt;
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
  // Links are followed to where they really lead, and that must still be inside the folder.
  std::error_code error;
  const auto real = std::filesystem::canonical(root_ / relative, error);
  if (error || !is_within(root_, real) || !std::filesystem::is_regular_file(real, error)) return std::nullopt;
  std::ifstream in(real, std::ios::binary);
  if (!in) return std::nullopt;
  return site::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quenlor::serve
