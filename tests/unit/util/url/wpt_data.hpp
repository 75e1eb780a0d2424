#pragma once
// Reads the WHATWG URL test data from the folder the build names (QUENLOR_WPT_URL_DIR).

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace quenlor::test {

inline std::filesystem::path wpt_url_dir() { return std::filesystem::path(QUENLOR_WPT_URL_DIR); }

inline nlohmann::json read_wpt_json(const std::string& name) {
  std::ifstream file(wpt_url_dir() / name, std::ios::binary);
  if (!file) return nlohmann::json();
  return nlohmann::json::parse(file);
}

}  // namespace quenlor::test
