/*
 * Compresses the files of a site folder and produces one blob plus C++ source for the table that
 * finds each file in it. pack_site reads the files in key order, lets several threads compress
 * them, and builds the perfect hash once they have finished. store_blob and store_table_source
 * then work from the same PackedSite and must walk the slots in the same order, or the table's
 * offsets would not fit the blob.
 */
#include "packer.hpp"

#include "util/hex.hpp"
#include "util/owned.hpp"

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quenlor::pack {

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const fs::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  // The inner scope has closed the stream by now, which flushes its buffer. compress_cached looks
  // only for the final name, so a leftover ".part" file is not taken for a cached stream.
  fs::rename(partial, path);
}

// The compressed stream of `bytes`, from the cache when the same content was packed before.
std::vector<std::uint8_t> compress_cached(std::span<const std::uint8_t> bytes, const PackOptions& options) {
  if (options.cache_dir.empty()) return brotli_compress(bytes, options.quality);
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  // The name carries what decides the stream: content, quality and window. An encoder setting
  // added to brotli_compress must go into it too, or old streams would be reused.
  const fs::path cached = options.cache_dir / (util::hex_encode(digest) + "-q" + std::to_string(options.quality) +
                                               "-w" + std::to_string(kWindowBits) + ".br");
  std::error_code ec;
  if (fs::is_regular_file(cached, ec)) return read_file(cached);
  auto stream = brotli_compress(bytes, options.quality);
  write_file(cached, stream);
  return stream;
}

// An octal escape ends after three digits, so a digit that follows is not drawn in as it would be
// after a hexadecimal one: "é1" becomes "\303\2511". Escaping "?" keeps trigraphs from forming.
std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c > 0x7E) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out.push_back(ch);
    }
  }
  return out + "\"";
}

}  // namespace

std::vector<std::string> list_site_files(const fs::path& root) {
  if (!fs::is_directory(root)) throw std::runtime_error("site folder not found: " + root.string());
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
  }
  // Directory order is unspecified; sorting gives the same keys and table for the same tree on
  // each run.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> brotli_compress(std::span<const std::uint8_t> bytes, int quality) {
  const util::Owned<BrotliEncoderState, BrotliEncoderDestroyInstance> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  if (!encoder) throw std::runtime_error("cannot create a Brotli encoder");
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kWindowBits);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(bytes.size()));

  // The buffer is sized for the worst case, so a single FINISH call can take all the input and
  // write the whole stream. If it does not finish, the check below throws rather than return a cut
  // stream.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
  std::size_t available_in = bytes.size();
  const std::uint8_t* next_in = bytes.data();
  std::size_t available_out = out.size();
  std::uint8_t* next_out = out.data();
  if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in, &next_in, &available_out,
                                   &next_out, nullptr) ||
      !BrotliEncoderIsFinished(encoder.get())) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(out.size() - available_out);
  return out;
}

std::string script_hash_text(std::span<const std::uint8_t> bytes) {
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  // The length macro counts the closing zero byte: 32 digest bytes give 44 characters, so 45.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

PackedSite pack_site(const fs::path& root, const PackOptions& options) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  if (!options.cache_dir.empty()) fs::create_directories(options.cache_dir);

  PackedSite site;
  const auto paths = list_site_files(root);
  // Sized before any thread starts, so each worker fills its own element without a lock and no
  // element moves.
  site.files.resize(paths.size());
  std::vector<std::vector<std::uint8_t>> contents(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    contents[i] = read_file(root / paths[i]);
    if (contents[i].size() > UINT32_MAX) throw std::runtime_error("file too large: " + paths[i]);
    site.files[i].key = "/" + paths[i];
    site.files[i].size = static_cast<std::uint32_t>(contents[i].size());
    if (paths[i].ends_with(".js")) site.script_hashes.push_back(script_hash_text(contents[i]));
  }

  // Largest files first, so that no worker is left with a big file at the end.
  std::vector<std::size_t> order(paths.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // Only indices are sorted; files and contents keep their shared order, so a stream still lands
  // beside its own key.
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return contents[a].size() > contents[b].size(); });
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto work = [&] {
    try {
      // next++ hands each position to one worker. After a failure the others stop before their
      // next file.
      for (std::size_t k = next++; k < order.size() && !failed; k = next++) {
        site.files[order[k]].stream = compress_cached(contents[order[k]], options);
      }
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is kept for the
      // caller. exchange lets only the first failure through, so a single thread writes the
      // pointer.
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  const unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::jthread> workers;
  // Starts at 1 because the calling thread works too: 4 jobs mean three threads plus this one.
  for (unsigned j = 1; j < jobs; ++j)
    workers.emplace_back(work);
  work();
  // Destroying the jthreads joins them, so failure and the streams can be read without a race.
  workers.clear();
  if (failure) std::rethrow_exception(failure);

  std::vector<std::string> keys;
  keys.reserve(site.files.size());
  for (const auto& file : site.files)
    keys.push_back(file.key);
  site.hash = generate_perfect_hash(keys);
  return site;
}

std::vector<std::uint8_t> store_blob(const PackedSite& site) {
  std::vector<std::uint8_t> blob;
  for (const std::size_t k : site.hash.slot_to_key) {
    const auto& stream = site.files[k].stream;
    blob.insert(blob.end(), stream.begin(), stream.end());
  }
  return blob;
}

// blob_symbol is pasted in as it stands, so it must be a valid identifier and match the symbol the
// blob is linked under.
std::string store_table_source(const PackedSite& site, std::string_view blob_symbol) {
  std::ostringstream out;
  out << "// Generated by pack_site: the site store's perfect-hash table over the packed blob.\n"
         "#include \"site_data/compiled_store.hpp\"\n\n"
         "extern \"C\" const std::uint8_t "
      << blob_symbol << "[];\n\nnamespace quenlor::site_data {\n\nnamespace {\n\nusing namespace quenlor::site;\n\n";

  std::uint64_t blob_size = 0;
  // C++ has no zero-length arrays, so an empty site gets no tables here and empty values below;
  // both tests must agree.
  if (!site.hash.slot_to_key.empty()) {
    out << "constexpr Displacement kDisplacements[] = {\n";
    for (const auto& d : site.hash.displacements)
      out << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
    out << "};\n\nconstexpr StoreEntry kSlots[] = {\n";
    for (const std::size_t k : site.hash.slot_to_key) {
      const auto& file = site.files[k];
      // blob_size is still the sum of the earlier streams here, which is this slot's offset:
      // streams of 120 and 80 bytes get offsets 0 and 120, and the total ends at 200.
      out << "    {" << cpp_string_literal(file.key) << ", " << blob_size << "u, " << file.stream.size() << "u, "
          << file.size << "u},\n";
      blob_size += file.stream.size();
    }
    out << "};\n\n";
  }
  if (!site.script_hashes.empty()) {
    out << "constexpr HashItem kScriptHashes[] = {\n";
    for (const auto& text : site.script_hashes)
      out << "    {HashKind::script, " << cpp_string_literal(text) << "},\n";
    out << "};\n\n";
  }
  out << "}  // namespace\n\n"
         "const SiteStore& compiled_site_store() {\n"
         "  static const SiteStore store(\n";
  if (site.hash.slot_to_key.empty()) {
    out << "      PerfectHashMap<StoreEntry>{},\n      std::span<const std::uint8_t>{},\n";
  } else {
    out << "      PerfectHashMap<StoreEntry>{" << site.hash.hash_key << "ULL, kDisplacements, kSlots},\n"
        << "      std::span<const std::uint8_t>(" << blob_symbol << ", " << blob_size << "u),\n";
  }
  out << (site.script_hashes.empty() ? "      std::span<const HashItem>{});\n" : "      kScriptHashes);\n");
  out << "  return store;\n}\n\n}  // namespace quenlor::site_data\n";
  return out.str();
}

}  // namespace quenlor::pack
