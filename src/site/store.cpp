/*
 * Serves site files out of one block of compressed bytes: the hash table maps a key to an offset
 * and sizes, stream_of cuts out that range, and brotli_decode_exact unpacks it into a new buffer.
 * The store holds only views, so the tables and the block must outlive it. Look-ups change no
 * member, and nothing unpacked is kept, so each look-up decodes again.
 */
#include "site/store.hpp"

#include "util/owned.hpp"

#include <brotli/decode.h>

#include <memory>

namespace quenlor::site {

namespace {

using Decoder = util::Owned<BrotliDecoderState, BrotliDecoderDestroyInstance>;

}  // namespace

std::optional<Bytes> brotli_decode_exact(std::span<const std::uint8_t> stream, std::size_t expected_size) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // One output buffer of the recorded size; one spare byte catches a stream that would
  // produce more than the table says.
  Bytes out(expected_size + 1);
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t available_out = out.size();
  std::uint8_t* next_out = out.data();

  // A single call is enough because all input and the whole output buffer are at hand. A truncated
  // stream ends by asking for more input and an oversized one for more output; neither is success.
  const BrotliDecoderResult result =
      BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
  // Input left over after a finished stream also counts as corrupt.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  const std::size_t produced = out.size() - available_out;
  // With 100 bytes expected the buffer holds 101, so a stream of 101 can finish successfully and
  // is caught here.
  if (produced != expected_size) return std::nullopt;
  out.resize(produced);
  return out;
}

SiteStore::SiteStore(PerfectHashMap<StoreEntry> entries, std::span<const std::uint8_t> blob,
                     std::span<const HashItem> script_hashes, PerfectHashMap<PageHashes> page_hashes)
    : entries_(entries), blob_(blob), script_hashes_(script_hashes), page_hashes_(page_hashes) {}

std::span<const std::uint8_t> SiteStore::stream_of(const StoreEntry& entry) const {
  // The offset is checked first so that the subtraction cannot wrap; adding the two 32-bit fields
  // instead could overflow and let a bad range through.
  if (entry.offset > blob_.size() || entry.compressed_size > blob_.size() - entry.offset) return {};
  return blob_.subspan(entry.offset, entry.compressed_size);
}

std::optional<Bytes> SiteStore::look_up(std::string_view key) const {
  const StoreEntry* entry = entries_.find(key);
  if (entry == nullptr) return std::nullopt;
  // A range outside the block arrives as an empty stream, which never decodes successfully, so the
  // result is nullopt even for a recorded size of 0.
  return brotli_decode_exact(stream_of(*entry), entry->size);
}

std::vector<HashItem> SiteStore::hashes_for_page(std::string_view key) const {
  std::vector<HashItem> items(script_hashes_.begin(), script_hashes_.end());
  if (const PageHashes* page = page_hashes_.find(key)) {
    items.insert(items.end(), page->items.begin(), page->items.end());
  }
  return items;
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> SiteStore::list_entries() const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list;
  list.reserve(entries_.slots.size());
  // An entry whose range does not fit the block is still listed, with an empty span.
  for (const StoreEntry& entry : entries_.slots)
    list.emplace_back(entry.key, stream_of(entry));
  return list;
}

}  // namespace quenlor::site
