/*
 * Turns a map of files or a folder into a working SiteStore held in memory. Both constructors of
 * PackedTestStore produce a PackedSite and hand it to adopt, which lays out the blob, builds the
 * slot table and creates the store last. The buffers stay reachable, so a test can change a slot
 * or a byte and look the same key up again.
 */
#pragma once
// An in-memory site store packed by the real packer, for tests that need their own files.

#include "packer.hpp"
#include "site/store.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quenlor::test {

inline std::filesystem::path placeholder_site() {
  return std::filesystem::path(QUENLOR_SOURCE_DIR) / "tests/fixtures/placeholder_site";
}

class PackedTestStore {
 public:
  // Packs `files` (key -> content) as the build would.
  explicit PackedTestStore(const std::map<std::string, std::string>& files) {
    pack::PackedSite site;
    // The map is walked in byte order of the keys, which also puts the script hashes in key order.
    for (const auto& [key, content] : files) {
      std::vector<std::uint8_t> bytes(content.begin(), content.end());
      site.files.push_back({key, pack::brotli_compress(bytes, 1), static_cast<std::uint32_t>(bytes.size())});
      if (key.ends_with(".js")) site.script_hashes.push_back(pack::script_hash_text(bytes));
    }
    // Position i here must be the same file as site.files[i], because the slot_to_key numbers made
    // from this list are later used as indexes into site.files.
    std::vector<std::string> keys;
    for (const auto& f : site.files)
      keys.push_back(f.key);
    site.hash = pack::generate_perfect_hash(keys);
    adopt(std::move(site));
  }

  // Packs a folder as the build would.
  explicit PackedTestStore(const std::filesystem::path& folder) {
    adopt(pack::pack_site(folder, {.quality = 5, .jobs = 2, .cache_dir = {}}));
  }

  const site::SiteStore& store() const { return *store_; }
  const pack::PackedSite& packed() const { return site_; }
  std::vector<std::uint8_t>& blob() { return blob_; }
  std::vector<site::StoreEntry>& slots() { return slots_; }

 private:
  void adopt(pack::PackedSite site) {
    site_ = std::move(site);
    blob_ = pack::store_blob(site_);
    std::uint32_t offset = 0;
    // Slots follow the hash order, not the key order: with slot_to_key {2, 0, 1}, slot 0 describes
    // files[2] at offset 0 and slot 1 describes files[0] right after it. The running offset is
    // correct only while store_blob joins the streams in this same order.
    for (const std::size_t k : site_.hash.slot_to_key) {
      const auto& file = site_.files[k];
      slots_.push_back({file.key, offset, static_cast<std::uint32_t>(file.stream.size()), file.size});
      offset += static_cast<std::uint32_t>(file.stream.size());
    }
    for (const auto& text : site_.script_hashes)
      hashes_.push_back({site::HashKind::script, text});
    // Created after the slots and hashes are complete. Tests edit slots_ and blob_ in place
    // afterwards and expect this store to notice, so neither vector should grow or be replaced
    // later.
    store_ = std::make_unique<site::SiteStore>(
        site::PerfectHashMap<site::StoreEntry>{site_.hash.hash_key, site_.hash.displacements, slots_}, blob_, hashes_);
  }

  pack::PackedSite site_;
  std::vector<std::uint8_t> blob_;
  std::vector<site::StoreEntry> slots_;
  std::vector<site::HashItem> hashes_;
  std::unique_ptr<site::SiteStore> store_;
};

inline std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace quenlor::test
