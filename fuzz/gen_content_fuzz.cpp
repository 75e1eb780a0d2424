// libFuzzer target: the site generator's content loader over a whole content tree. The input
// holds the tree's files separated by NUL bytes, in the order of kFiles (a missing part leaves
// its file out). The loader may refuse a tree only with a ContentError naming the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "content.hpp"
#include "error.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFiles[] = {
    "site.json",
    "zelk/section.json",
    "zelk/2030-01abc/series.json",
    "zelk/2030-01abc/2030-01abc-01/group.json",
    "zelk/2030-01abc/2030-01abc-01/11.html",
    "zelk/2030-01abc/2030-01abc-01/12.html",
    "zelk/2030-01abc/2030-01abc-01/13.html",
    "zelk/2030-01abc/2030-01abc-01/14.html",
    "zelk/2030-01abc/2030-01abc-01/15.html",
    "zelk/2030-01abc/2030-01abc-01/16.html",
    "shige/section.json",
    "shige/dbs/collection.json",
    "shige/dbs/100.html",
};

const fs::path& scratch() {
  static const fs::path root = [] {
    fs::path path = fs::temp_directory_path() / ("quenlor-content-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(path);
    return path;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quenlor::gen::OutsideBases bases{{"maker", "https://maker.example.com"},
                                                {"notes", "https://notes.example.org"},
                                                {"hymns", "https://hymns.example.net"},
                                                {"media", "https://media.example.com"}};
  const fs::path& root = scratch();
  fs::remove_all(root);
  for (const char* folder : {"zelk/2030-01abc/2030-01abc-01", "shige/dbs"})
    fs::create_directories(root / folder);

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (const char* file : kFiles) {
    if (rest.empty()) break;
    const std::size_t cut = rest.find('\0');
    const std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    std::ofstream(root / file, std::ios::binary).write(part.data(), static_cast<std::streamsize>(part.size()));
  }

  try {
    (void)quenlor::gen::load_content(root.string(), bases);
  } catch (const quenlor::gen::ContentError& error) {
    if (error.file().empty()) std::abort();
  }
  return 0;
}
