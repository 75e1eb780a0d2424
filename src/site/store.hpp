#pragma once
// The site store: every file of the reading site as a Brotli stream in a perfect-hash table,
// compiled into the program and read-only for its lifetime.

#include "site/perfect_hash.hpp"
#include "site/site_source.hpp"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace quenlor::site {

struct StoreEntry {
  std::string_view key;  // "/" + path relative to the site folder
  std::uint32_t offset;  // of the Brotli stream in the blob
  std::uint32_t compressed_size;
  std::uint32_t size;  // of the file, to size the output buffer once
};

enum class HashKind { script, style };

struct HashItem {
  HashKind kind;
  std::string_view text;  // "'sha256-<base64>'"
};

struct PageHashes {
  std::string_view key;
  std::span<const HashItem> items;
};

class SiteStore final : public SiteSource {
 public:
  SiteStore(PerfectHashMap<StoreEntry> entries, std::span<const std::uint8_t> blob,
            std::span<const HashItem> script_hashes, PerfectHashMap<PageHashes> page_hashes = {});

  // Freshly decompressed bytes of the entry, or nullopt when no entry has this exact key
  // or its stream is corrupt or truncated (never partial data).
  std::optional<Bytes> look_up(std::string_view key) const override;

  // The script hash list followed by the page's own items, if it has any.
  std::vector<HashItem> hashes_for_page(std::string_view key) const;

  // (entry key, compressed bytes) in slot order.
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_entries() const;

  std::span<const HashItem> script_hashes() const { return script_hashes_; }
  std::size_t size() const { return entries_.slots.size(); }

  // Called once during application set-up; the store has nothing to do then.
  void on_setup() const {}

 private:
  std::span<const std::uint8_t> stream_of(const StoreEntry& entry) const;

  PerfectHashMap<StoreEntry> entries_;
  std::span<const std::uint8_t> blob_;
  std::span<const HashItem> script_hashes_;
  PerfectHashMap<PageHashes> page_hashes_;
};

// Decodes one whole Brotli stream that must produce exactly `expected_size` bytes.
std::optional<Bytes> brotli_decode_exact(std::span<const std::uint8_t> stream, std::size_t expected_size);

}  // namespace quenlor::site
