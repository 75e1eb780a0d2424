#pragma once
// Opening files by path on every system (on Windows the path's UTF-16 form reaches the system).

#include <cstdio>
#include <filesystem>
#include <memory>

namespace quenlor::platform {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// std::fopen with a path; `mode` as for fopen ("rb", "wb"). Null on failure, errno set.
File open_file(const std::filesystem::path& path, const char* mode);

// The path as UTF-8 text, for messages.
std::string path_text(const std::filesystem::path& path);

}  // namespace quenlor::platform
