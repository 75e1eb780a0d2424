/*
 * Compares each file with what is on disk and writes it only when it differs, noting its path
 * either way. The finishing step then deletes files that the old manifest lists and this run did
 * not note, and writes the noted paths as the new manifest.
 */
#include "output.hpp"

#include "error.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quenlor::gen {
namespace {

namespace fs = std::filesystem;

// The size is compared first to spare reading the file. A missing file sets the error and counts
// as different.
bool same_bytes(const fs::path& path, const std::string& bytes) {
  std::error_code error;
  if (fs::file_size(path, error) != bytes.size() || error) return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream existing;
  existing << in.rdbuf();
  return existing.str() == bytes;
}

// Climbs from the removed file's folder and stops at the first folder that still holds something,
// or at the root, which stays.
void remove_empty_parents(fs::path folder, const fs::path& root) {
  std::error_code error;
  while (folder != root && folder.string().size() > root.string().size() && fs::is_empty(folder, error) && !error) {
    fs::remove(folder, error);
    folder = folder.parent_path();
  }
}

}  // namespace

SiteOutput::SiteOutput(std::string folder, std::string manifest)
    : folder_(std::move(folder)), manifest_(std::move(manifest)) {}

bool SiteOutput::write(const std::string& relative_path, const std::string& bytes) {
  // Noted even when the file turns out unchanged; otherwise finish() would delete it.
  written_.insert(relative_path);
  const fs::path path = fs::path(folder_) / relative_path;
  if (same_bytes(path, bytes)) return false;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw ContentError(path.string(), "cannot be written");
  return true;
}

std::size_t SiteOutput::finish() {
  std::size_t removed = 0;
  {
    // A missing manifest, as on a first run, simply gives no lines. The block closes the file
    // before it is opened again for writing.
    std::ifstream previous(manifest_);
    std::string line;
    while (std::getline(previous, line)) {
      if (line.empty() || written_.contains(line) || line.find("..") != std::string::npos) continue;
      const fs::path path = fs::path(folder_) / line;
      std::error_code error;
      if (fs::remove(path, error)) {
        ++removed;
        remove_empty_parents(path.parent_path(), fs::path(folder_));
      }
    }
  }
  std::ofstream out(manifest_, std::ios::trunc);
  for (const auto& path : written_)
    out << path << '\n';
  if (!out) throw ContentError(manifest_, "cannot be written");
  return removed;
}

}  // namespace quenlor::gen
