#pragma once
// A whole file for the Windows test probes, named by a UTF-8 path as their command line gives it.

#include "platform/files.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace quenlor::test {

inline std::optional<std::string> read_whole_file(const std::string& utf8_path) {
  auto file = platform::open_file(std::filesystem::path(reinterpret_cast<const char8_t*>(utf8_path.c_str())), "rb");
  if (!file) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
    text.append(buffer, n);
  return text;
}

}  // namespace quenlor::test
