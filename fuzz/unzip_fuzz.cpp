// libFuzzer target: unpacking an update archive. Each input is unpacked into a fresh folder
// inside a fresh parent; whatever the archive holds, nothing may appear in the parent beside
// that folder, nothing inside it may be a link, and a refused archive gives a reason.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include <unistd.h>

#include "update/unzip.hpp"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void report(const char* what, const fs::path& path) {
  std::fprintf(stderr, "%s: %s\n", what, path.c_str());
  std::abort();
}

const fs::path& scratch() {
  static const fs::path root = [] {
    fs::path path = fs::temp_directory_path() / ("quenlor-unzip-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path parent = scratch() / "run";
  const fs::path folder = parent / "unpacked";
  fs::remove_all(parent);
  fs::create_directories(folder);

  const auto unpacked = quenlor::update::unpack_zip(std::span(data, size), folder);
  if (!unpacked.ok() && unpacked.error().message.empty()) std::abort();

  for (const auto& entry : fs::directory_iterator(parent)) {
    if (entry.path() != folder) report("written outside the folder", entry.path());
  }
  if (fs::exists(scratch().parent_path() / "unpacked")) report("written outside the folder", scratch().parent_path());
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink()) report("link unpacked", entry.path());
  }
  fs::remove_all(parent);
  return 0;
}
