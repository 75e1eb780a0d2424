// pack_site: packs a site folder into the site store linked into the reader.
//   pack_site --site DIR --blob OUT.bin --table OUT.cpp [--quality Q] [--jobs N] [--cache DIR]
#include "packer.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// An existing file is read whole and compared byte by byte; one that cannot be opened goes
// straight to writing.
void write_if_changed(const std::filesystem::path& path, std::string_view content) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream old;
    old << in.rdbuf();
    if (old.str() == content) return;  // keep the time stamp: nothing downstream rebuilds
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Returns 2 for a bad command line, which sets it apart from the 1 that main returns when packing
// fails.
int usage() {
  std::cerr << "usage: pack_site --site DIR --blob OUT.bin --table OUT.cpp [--quality 0-11] [--jobs N] "
               "[--cache DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path site_dir, blob_path, table_path;
  quenlor::pack::PackOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Each option takes a value, so a lone last argument is an error even before its name is
    // looked at.
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    try {
      if (arg == "--site")
        site_dir = value;
      else if (arg == "--blob")
        blob_path = value;
      else if (arg == "--table")
        table_path = value;
      else if (arg == "--cache")
        options.cache_dir = value;
      else if (arg == "--quality")
        options.quality = std::stoi(value);
      else if (arg == "--jobs")
        options.jobs = static_cast<unsigned>(std::stoul(value));
      else
        return usage();
    } catch (const std::exception&) {
      // Reached when std::stoi or std::stoul throws, on text that does not begin with a number or
      // a number out of range.
      return usage();
    }
  }
  // The paths start empty, so this catches an option that was left out as well as an empty value.
  if (site_dir.empty() || blob_path.empty() || table_path.empty() || options.quality < 0 || options.quality > 11) {
    return usage();
  }
  try {
    const auto started = std::chrono::steady_clock::now();
    const auto site = quenlor::pack::pack_site(site_dir, options);
    // Blob and table must come from the same PackedSite: the table's offsets fit only this blob,
    // so the two outputs belong together.
    const auto blob = quenlor::pack::store_blob(site);
    write_if_changed(blob_path, std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
    write_if_changed(table_path, quenlor::pack::store_table_source(site, "quenlor_store_blob"));
    // 64 bits wide, as the sum of many 32-bit file sizes can pass 4 GiB.
    std::uint64_t raw = 0;
    for (const auto& file : site.files)
      raw += file.size;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cout << "pack_site: " << site.files.size() << " entries, " << blob.size() << " compressed bytes for " << raw
              << " bytes, " << site.script_hashes.size() << " script hashes, " << ms.count() << " ms\n";
  } catch (const std::exception& e) {
    std::cerr << "pack_site: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
