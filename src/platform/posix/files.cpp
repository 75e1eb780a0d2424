/*
 * Hands paths on byte for byte, since a POSIX path needs no conversion.
 */
#include "platform/files.hpp"

namespace quenlor::platform {

File open_file(const std::filesystem::path& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

std::string path_text(const std::filesystem::path& path) { return path.string(); }

}  // namespace quenlor::platform
