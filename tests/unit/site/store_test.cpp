/*
 * Tests the site store from two sides. The store compiled into the program is compared with the
 * folder it was packed from, while small stores packed in memory through PackedTestStore exercise
 * the perfect hash, damaged data and the order of script hashes. In both cases a look-up goes from
 * key to slot to Brotli stream and must give back the exact bytes or nothing. The window check
 * reads stream headers directly, for the compiled store and for fresh output of the packer.
 */
#include "test_store.hpp"

#include "site_data/compiled_store.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <set>

namespace {

using quenlor::site::SiteStore;
using quenlor::test::PackedTestStore;
namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The window size a Brotli stream header declares (RFC 7932, section 9.1).
int declared_window_bits(std::span<const std::uint8_t> stream) {
  // Joins the first two bytes with the lower one first, as Brotli numbers its bits. The stream
  // must hold at least one byte, while a missing second byte counts as zero.
  const unsigned bits = stream[0] | (stream.size() > 1 ? stream[1] << 8 : 0);
  if ((bits & 1) == 0) return 16;
  // For the 22 that the tests expect, the low four bits are 1011: bit 0 is set and the next three
  // bits give 5, so the result is 17 + 5.
  const unsigned n = (bits >> 1) & 7;
  if (n != 0) return 17 + static_cast<int>(n);
  // Reached only when bits 1 to 3 are all zero. The next three bits then give 17 for 0 and 10 to
  // 15 for 2 to 7; the value 1 is not a valid size and becomes -1, which can't equal an expected
  // window.
  const unsigned m = (bits >> 4) & 7;
  return m == 1 ? -1 : (m == 0 ? 17 : 8 + static_cast<int>(m));
}

TEST(CompiledStore, HoldsEveryFileOfThePackedFolderByteForByte) {
  const SiteStore& store = quenlor::site_data::compiled_site_store();
  const fs::path root = QUENLOR_PACKED_SITE_DIR;
  const auto files = quenlor::pack::list_site_files(root);
  // Equal counts, together with the look-up of each listed file below, rule out entries in the
  // store that have no file on disk.
  ASSERT_EQ(store.size(), files.size());
  for (const auto& relative : files) {
    const auto bytes = store.look_up("/" + relative);
    ASSERT_TRUE(bytes.has_value()) << relative;
    EXPECT_EQ(*bytes, read_file(root / relative)) << relative;  // gzip search files included
  }
  // The entries listed here are still compressed, so their headers can be read without decoding
  // them.
  for (const auto& [key, stream] : store.list_entries()) {
    EXPECT_EQ(declared_window_bits(stream), 22) << key;
  }
}

TEST(CompiledStore, AnswersOnlyExactKeys) {
  const SiteStore& store = quenlor::site_data::compiled_site_store();
  EXPECT_TRUE(store.look_up("/index.html"));
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length of a literal, so the last key really carries a zero byte
  // and an x after a valid path. A comparison that stopped at the zero byte would wrongly find it.
  for (const auto key : {"/"sv, ""sv, "/INDEX.HTML"sv, "/Index.html"sv, "/index.html/"sv, "index.html"sv,
                         "//index.html"sv, "/index.htm"sv, "/index.html\0x"sv}) {
    EXPECT_FALSE(store.look_up(key)) << key;
  }
}

TEST(CompiledStore, EveryLookUpReturnsItsOwnBuffer) {
  const SiteStore& store = quenlor::site_data::compiled_site_store();
  auto first = store.look_up("/index.html");
  auto second = store.look_up("/index.html");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // Two live results must not share memory. The byte flipped next shows the same from the caller's
  // side: writing to one result leaves the other as it was.
  EXPECT_NE(first->data(), second->data());
  (*first)[0] ^= 0xFF;
  EXPECT_NE(*first, *second);
}

TEST(PerfectHash, PlacesThousandsOfRandomKeysAndRejectsEveryNonKey) {
  // A fixed seed gives the same keys in each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  std::set<std::string> unique;
  auto random_key = [&] {
    std::string key = "/";
    const std::size_t length = 1 + random() % 40;
    // Each character lies between '!' and '~', the printable ASCII range without the space, so
    // keys may also contain further slashes, quotes and dots.
    for (std::size_t i = 0; i < length; ++i)
      key.push_back(static_cast<char>('!' + random() % 94));
    return key;
  };
  // The set drops repeated keys, so the loop counts distinct ones and may draw more than 3000
  // times.
  while (unique.size() < 3000)
    unique.insert(random_key());
  std::map<std::string, std::string> files;
  for (const auto& key : unique)
    files[key] = "content of " + key;
  const PackedTestStore packed(files);
  EXPECT_EQ(packed.packed().hash.displacements.size(), 600u);  // one pair per five keys

  for (const auto& [key, content] : files) {
    const auto bytes = packed.store().look_up(key);
    ASSERT_TRUE(bytes) << key;
    EXPECT_EQ(quenlor::test::text_of(*bytes), content);
  }
  // Draws go on from the same generator. One that happens to be a real key is skipped without
  // being counted, so exactly 3000 true non-keys are tried.
  int checked = 0;
  while (checked < 3000) {
    const auto key = random_key();
    if (unique.contains(key)) continue;
    EXPECT_FALSE(packed.store().look_up(key)) << key;
    ++checked;
  }
}

TEST(PerfectHash, RoundsThePairCountUpAndHandlesTinyTables) {
  for (std::size_t n : {1u, 4u, 5u, 6u, 11u}) {
    std::map<std::string, std::string> files;
    for (std::size_t i = 0; i < n; ++i)
      files["/f" + std::to_string(i)] = std::to_string(i);
    const PackedTestStore packed(files);
    // Integer division rounds up here: 1, 4 and 5 keys need one pair, 6 keys need two and 11 need
    // three.
    EXPECT_EQ(packed.packed().hash.displacements.size(), (n + 4) / 5);
    for (const auto& [key, content] : files)
      EXPECT_TRUE(packed.store().look_up(key)) << key;
  }
}

TEST(SiteStoreLookUp, EmptyTableAnswersAbsent) {
  const SiteStore empty({}, {}, {});
  EXPECT_FALSE(empty.look_up("/index.html"));
  EXPECT_FALSE(empty.look_up(""));
}

TEST(SiteStoreLookUp, CorruptOrTruncatedStreamsAreAbsentNeverPartial) {
  std::string varied;
  // Changing numbers keep the text from shrinking to a few bytes, so halving the stream or
  // flipping bytes inside it hits real data.
  for (int i = 0; i < 5000; ++i)
    varied += std::to_string(i * 7919) + ",";
  struct Case {
    const char* name;
    void (*damage)(PackedTestStore&);
  };
  const Case cases[] = {
      {"truncated", [](PackedTestStore& s) { s.slots()[0].compressed_size /= 2; }},
      {"one byte short", [](PackedTestStore& s) { s.slots()[0].compressed_size -= 1; }},
      {"bytes flipped",
       [](PackedTestStore& s) {
         // The store holds a single page, so slot 0 is its slot. Flipping starts two bytes in and
         // then touches every third byte up to the end of the stream, leaving the stream's first
         // two bytes intact.
         const auto& slot = s.slots()[0];
         for (std::uint32_t i = slot.offset + 2; i < slot.offset + slot.compressed_size; i += 3)
           s.blob()[i] ^= 0x5A;
       }},
      {"longer than recorded", [](PackedTestStore& s) { s.slots()[0].size -= 1; }},
      {"shorter than recorded", [](PackedTestStore& s) { s.slots()[0].size += 1; }},
      {"outside the blob", [](PackedTestStore& s) { s.slots()[0].offset = 1u << 30; }},
  };
  for (const auto& c : cases) {
    PackedTestStore packed(std::map<std::string, std::string>{{"/page.html", varied}});
    // The look-up must work before the damage; otherwise a store that never answers would pass
    // each case. The damage is then done to the finished store, which has to see the changed slots
    // and bytes.
    ASSERT_TRUE(packed.store().look_up("/page.html"));
    c.damage(packed);
    EXPECT_FALSE(packed.store().look_up("/page.html")) << c.name;
  }
}

TEST(ScriptHashes, OneItemPerScriptInKeyOrderWithIdenticalScriptsRepeated) {
  const PackedTestStore packed(quenlor::test::placeholder_site());
  const auto items = packed.store().script_hashes();
  // copy.js and js.js hold the same bytes; copy.js sorts first.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, items[1].text);
  EXPECT_EQ(items[0].kind, quenlor::site::HashKind::script);
  const auto bytes = read_file(quenlor::test::placeholder_site() / "static/themes/o/js/js.js");
  EXPECT_EQ(items[0].text, quenlor::pack::script_hash_text(bytes));
  // 53 is two quotes, the seven characters of "sha256-" and 44 of Base64, since 32 digest bytes
  // fill 44 characters including one "=" at the end.
  EXPECT_EQ(items[0].text.size(), 53u);
  EXPECT_TRUE(items[0].text.starts_with("'sha256-") && items[0].text.ends_with("='"));
  EXPECT_EQ(packed.store().hashes_for_page("/index.html").size(), 2u);

  // The style sheet gives no item, so four files yield three hashes. "/a.js" comes before
  // "/a/z.js" because '.' is 0x2E and '/' is 0x2F.
  const PackedTestStore ordered(
      std::map<std::string, std::string>{{"/b.js", "b"}, {"/a.js", "a"}, {"/c.css", "c"}, {"/a/z.js", "z"}});
  const auto list = ordered.store().script_hashes();
  ASSERT_EQ(list.size(), 3u);
  auto hash = [](std::string s) {
    return quenlor::pack::script_hash_text(std::vector<std::uint8_t>(s.begin(), s.end()));
  };
  EXPECT_EQ(list[0].text, hash("a"));  // "/a.js" < "/a/z.js" < "/b.js" in byte order
  EXPECT_EQ(list[1].text, hash("z"));
  EXPECT_EQ(list[2].text, hash("b"));
}

TEST(ScriptHashes, KnownDigest) {
  // SHA-256 of the empty string, in the policy form.
  EXPECT_EQ(quenlor::pack::script_hash_text({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

}  // namespace

namespace {

TEST(Packing, EveryStreamDeclaresA22BitWindowEvenForEmptyFiles) {
  // A 22-bit window covers about 4 MiB, far more than any of these inputs needs, so the test shows
  // that the declared size does not shrink with the content or change with the quality.
  for (const std::string& content : {std::string(), std::string("x"), std::string(100000, 'y')}) {
    const std::vector<std::uint8_t> bytes(content.begin(), content.end());
    for (int quality : {1, 5, 11}) {
      const auto stream = quenlor::pack::brotli_compress(bytes, quality);
      EXPECT_EQ(declared_window_bits(stream), 22) << content.size() << " bytes at quality " << quality;
      EXPECT_EQ(quenlor::site::brotli_decode_exact(stream, bytes.size()), bytes);
    }
  }
}

}  // namespace
