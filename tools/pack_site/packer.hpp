#pragma once
// Packs a site folder into the site store: one Brotli stream per file (22-bit window,
// compressed in parallel), the script hash list, and the perfect-hash table.

#include "perfect_hash_generator.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace quenlor::pack {

struct PackOptions {
  int quality = 11;
  unsigned jobs = 0;                // 0: every core
  std::filesystem::path cache_dir;  // empty: no cache of compressed streams
};

struct PackedFile {
  std::string key;
  std::vector<std::uint8_t> stream;
  std::uint32_t size = 0;
};

struct PackedSite {
  std::vector<PackedFile> files;           // in ascending key order
  std::vector<std::string> script_hashes;  // "'sha256-…'", one per ".js" file, in key order
  PerfectHash hash;
};

inline constexpr int kWindowBits = 22;

// Regular files under `root`, as paths relative to it, in ascending byte order.
std::vector<std::string> list_site_files(const std::filesystem::path& root);

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> bytes, int quality);

// "'sha256-" + base64 of the SHA-256 digest + "'".
std::string script_hash_text(std::span<const std::uint8_t> bytes);

PackedSite pack_site(const std::filesystem::path& root, const PackOptions& options);

// The slots' streams laid end to end, in slot order.
std::vector<std::uint8_t> store_blob(const PackedSite& site);

// C++ source defining quenlor::site_data::compiled_site_store() over the blob symbol.
std::string store_table_source(const PackedSite& site, std::string_view blob_symbol);

}  // namespace quenlor::pack
