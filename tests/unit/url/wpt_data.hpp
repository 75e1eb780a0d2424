#pragma once
// Locates and reads the WHATWG URL test data kept beside the repository.

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace quenlor::test {

// The shared data folder is next to the repository in CI; a worktree elsewhere falls back to
// the machine-wide copy.
inline std::filesystem::path wpt_url_dir() {
  for (const std::filesystem::path& root : {std::filesystem::path(QUENLOR_SHARED_DIR), std::filesystem::path("/work/shared")}) {
    const auto dir = root / "testdata" / "wpt-url";
    if (std::filesystem::exists(dir / "urltestdata.json")) return dir;
  }
  return {};
}

inline nlohmann::json read_wpt_json(const std::string& name) {
  std::ifstream file(wpt_url_dir() / name, std::ios::binary);
  if (!file) return nlohmann::json();
  return nlohmann::json::parse(file);
}

}  // namespace quenlor::test
