/*
 * Exercises signature checking and trusted comment lookup with signatures made by two keys that
 * the whole suite shares. A signature travels as the base64 of a small text file, so the helpers
 * decode it, swap one line or the algorithm bytes, and encode it again. The verification result is
 * then flattened into one string, which lets a success and each refusal be compared the same way.
 * Lookup in a trusted comment is tested on plain strings and needs neither keys nor signatures.
 */
#include "https_fixture.hpp"
#include "signing.hpp"
#include "update/minisign.hpp"

#include <gtest/gtest.h>

namespace {

using quenlor::Failure;
using quenlor::test::base64;
using quenlor::test::unbase64;
using quenlor::update::verify_minisign;

// The span borrows the string's storage, so the string must outlive it and stay unchanged while it
// is used.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string verdict(const std::string& key, const std::string& signature, const std::string& data) {
  const auto failure = verify_minisign(key, signature, bytes(data));
  return failure.ok() ? std::string("valid") : failure.error().message;
}

// Rewrites line `index` (0-based) of a base64 signature file.
std::string with_line(const std::string& signature_base64, std::size_t index, const std::string& line) {
  std::string text = unbase64(signature_base64);
  std::size_t start = 0;
  // Each pass moves start just past the next line break, so index 2 lands on the third line. The
  // line must exist: a failed find gives npos, and adding 1 wraps it to 0, the start of the text.
  for (std::size_t i = 0; i < index; ++i)
    start = text.find('\n', start) + 1;
  // The range stops before the line break, so the break and the other lines keep their exact
  // bytes. On a last line without a break, end is npos and replace stops at the end of the text.
  const std::size_t end = text.find('\n', start);
  return base64(text.replace(start, end - start, line));
}

// The signature line's raw bytes with the first two (the algorithm) replaced.
std::string with_algorithm(const std::string& signature_base64, std::string_view algorithm) {
  std::string text = unbase64(signature_base64);
  const std::size_t start = text.find('\n') + 1;
  const std::size_t end = text.find('\n', start);
  std::string raw = unbase64(text.substr(start, end - start));
  // A two-character algorithm keeps the length unchanged, so a refusal comes from the algorithm
  // and not from the size.
  raw.replace(0, 2, algorithm);
  return with_line(signature_base64, 1, base64(raw));
}

class Minisign : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share these keys and must not alter them.
  static void SetUpTestSuite() {
    folder_ = new quenlor::test::TempFolder("quenlor-minisign-");
    key_ = new quenlor::test::SigningKey(quenlor::test::make_signing_key(folder_->path(), "right"));
    other_ = new quenlor::test::SigningKey(quenlor::test::make_signing_key(folder_->path(), "other"));
  }
  static void TearDownTestSuite() {
    delete other_;
    delete key_;
    // Deleted last because both keys were made under this folder's path.
    delete folder_;
  }
  static inline quenlor::test::TempFolder* folder_ = nullptr;
  static inline quenlor::test::SigningKey* key_ = nullptr;
  static inline quenlor::test::SigningKey* other_ = nullptr;
  // The literal must not contain a zero byte: building the string from a char pointer would stop
  // there.
  const std::string installer_ = "MZ installer bytes\x01\x02\x03";
};

TEST_F(Minisign, AcceptsBothAlgorithmsOfTheTool) {
  for (const bool legacy : {false, true}) {
    const std::string signature = quenlor::test::sign(*key_, installer_, legacy);
    EXPECT_EQ(verdict(key_->pubkey_base64, signature, installer_), "valid") << "legacy " << legacy;
    auto decoded = quenlor::update::decode_signature(signature);
    // Stops the test here on failure, because the next lines read the decoded value.
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().prehashed, !legacy);
    EXPECT_EQ(decoded.value().trusted_comment, "timestamp:1 file:installer version:31.37.0");
  }
}

TEST_F(Minisign, RejectsWithTheTextsOfEachFailure) {
  const std::string good = quenlor::test::sign(*key_, installer_);
  const std::string legacy = quenlor::test::sign(*key_, installer_, true);
  const std::string by_other = quenlor::test::sign(*other_, installer_);
  const std::string other_file = quenlor::test::sign(*key_, "another file");
  const std::string other_file_legacy = quenlor::test::sign(*key_, "another file", true);
  // Valid base64 whose content is not UTF-8: 0xE9 opens a three-byte sequence, but a line break
  // follows.
  const std::string latin1 = base64("untrusted comment: caf\xE9\n");

  struct Case {
    const char* name;
    std::string key;
    std::string signature;
    // Only the start is compared, so a message may go on with further detail.
    std::string expected_start;
  };
  const Case cases[] = {
      {"another key", key_->pubkey_base64, by_other,
       "The signature was created with a different key than the one provided"},
      {"another file", key_->pubkey_base64, other_file, "The signature verification failed"},
      {"another file, legacy", key_->pubkey_base64, other_file_legacy, "The signature verification failed"},
      {"changed trusted comment", key_->pubkey_base64, with_line(good, 2, "trusted comment: timestamp:2"),
       "The signature verification failed"},
      {"changed trusted comment, legacy", key_->pubkey_base64, with_line(legacy, 2, "trusted comment: x"),
       "The signature verification failed"},
      {"broken global signature", key_->pubkey_base64, with_line(good, 3, base64(std::string(64, 'x'))),
       "The signature verification failed"},
      {"malformed base64 signature", key_->pubkey_base64, "not*base64", "Invalid base64"},
      {"malformed base64 key", "dW50cnVzdGVk!", good, "Invalid base64"},
      {"signature not text", key_->pubkey_base64, latin1, "The signature \"" + latin1 + "\" does not decode to text"},
      {"key not text", latin1, good, "The public key \"" + latin1 + "\" does not decode to text"},
      {"signature text malformed", key_->pubkey_base64, base64("hello"), "Invalid encoding in minisign data"},
      {"signature line too short", key_->pubkey_base64, with_line(good, 1, base64("EDshort")),
       "Invalid encoding in minisign data"},
      {"trusted comment line missing", key_->pubkey_base64, with_line(good, 2, "no comment"),
       "Invalid encoding in minisign data"},
      {"key text malformed", base64("untrusted comment: x\nAAAA\n"), good, "Invalid encoding in minisign data"},
      {"unknown algorithm", key_->pubkey_base64, with_algorithm(good, "Zz"),
       "This signature algorithm is not supported by this implementation"},
  };
  for (const auto& c : cases) {
    const std::string text = verdict(c.key, c.signature, installer_);
    // substr clamps to the text's length, so a shorter verdict such as "valid" fails the
    // comparison instead of throwing.
    EXPECT_EQ(text.substr(0, c.expected_start.size()), c.expected_start) << c.name << ": " << text;
  }
  // The decoded-but-not-text message says what is expected instead.
  EXPECT_NE(verdict(key_->pubkey_base64, latin1, installer_).find("signature file"), std::string::npos);
}

// A manifest's signature of almost a megabyte that is base64 but not of text: the refusal quotes
// its beginning, not the whole value (which the first prompt's alert once showed whole).
TEST_F(Minisign, AHugeSignatureThatIsNotTextIsQuotedOnlyInPart) {
  std::string binary;
  // Cycles through 0x80 to 0xBF, which are all UTF-8 continuation bytes, so the content is invalid
  // from its first byte.
  for (std::size_t i = 0; binary.size() < 716903; ++i)
    binary.push_back(static_cast<char>(0x80 + i % 0x40));
  const std::string huge = base64(binary);
  // 716903 bytes make 238968 groups of four characters, 955872 in all.
  ASSERT_GT(huge.size(), 955000u);
  const std::string text = verdict(key_->pubkey_base64, huge, installer_);
  EXPECT_EQ(text, "The signature \"" + huge.substr(0, 100) +
                      "…\" does not decode to text: it must be the base64 of the contents of the signature file (.sig) "
                      "made by the packaging step");
}

// The fields of a trusted comment as minisign writes them (tab-separated) or as people type them.
TEST(TrustedComment, FindsAFieldByItsWholeName) {
  using quenlor::update::trusted_comment_field;
  const std::string comment = "timestamp:1765000000\tfile:quenlor-31.37.0.bin\tversion:31.37.0";
  EXPECT_EQ(trusted_comment_field(comment, "version"), "31.37.0");
  EXPECT_EQ(trusted_comment_field(comment, "file"), "quenlor-31.37.0.bin");
  EXPECT_EQ(trusted_comment_field("  version:1.2.3  file:x", "version"), "1.2.3");
  EXPECT_EQ(trusted_comment_field("timestamp:1 file:installer hashed", "version"), std::nullopt);
  // "oldversion:" merely ends in the wanted name and is passed over. The later "version:" is
  // present but empty, which gives an empty string and not nullopt.
  EXPECT_EQ(trusted_comment_field("oldversion:1.0.0 version:", "version"), "");
  EXPECT_EQ(trusted_comment_field("e2e", "version"), std::nullopt);
  EXPECT_EQ(trusted_comment_field("", "version"), std::nullopt);
}

}  // namespace
