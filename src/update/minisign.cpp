/*
 * Checks data against a minisign signature with libsodium, starting from base64 text of a whole
 * key file and a whole signature file. Each input is decoded twice: the outer base64 gives the
 * file's text, which is split into lines, and the base64 line inside gives a fixed number of
 * binary bytes. Those bytes are cut into key id, key or signature by position. The data is then
 * verified, and after it the trusted comment, so a comment is vouched for only once the whole
 * check has succeeded. Faults come back as failures, except that libsodium failing to initialise
 * ends the process.
 */
#include "update/minisign.hpp"

#include "util/utf8.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quenlor::update {
namespace {

constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kQuotedBytes = 100;

void ensure_sodium() {
  // sodium_init is idempotent and thread-safe; a failure leaves nothing usable.
  if (sodium_init() < 0) std::abort();
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Strict base64 (standard alphabet, padded); only line breaks are skipped.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text, std::string_view what) {
  ensure_sodium();
  // Four characters carry three bytes, and the extra 3 leave room for an incomplete last group: 10
  // characters give 2 * 3 + 3 = 9.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Because an end pointer is passed, libsodium can report success after stopping at a foreign
  // character, so the end must be compared too. "QUJD!" decodes three bytes and stops at offset 4,
  // which the failure then names.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    const std::size_t at = end ? static_cast<std::size_t>(end - text.data()) : 0;
    return Failure{"Invalid base64 in the " + std::string(what) + " at offset " + std::to_string(at)};
  }
  out.resize(length);
  return out;
}

// The decoded bytes must be text; someone who pastes the file's base64 twice, or a binary
// signature, gets told what is expected.
Result<std::string> decode_text(std::string_view base64_text, std::string_view what) {
  auto bytes = base64_decode(base64_text, what);
  if (!bytes.ok()) return bytes.error();
  const auto& raw = bytes.value();
  if (!util::is_valid_utf8(raw)) {
    // Quoted only so far that the value can be recognised: a manifest's value may be huge.
    return Failure{"The " + std::string(what) + " \"" + util::utf8_beginning(base64_text, kQuotedBytes, 1) +
                   "\" does not decode to text: it must be the base64 of the contents of the " +
                   (what == "signature" ? "signature file (.sig) made by the packaging step"
                                        : "minisign public-key file made with the signing key")};
  }
  return std::string(raw.begin(), raw.end());
}

// The views point into `text`, which must outlive them. A final line break adds no empty line:
// "a\r\nb\n" gives "a" and "b", and an empty text gives no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == text.npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The base64 line of a key or signature: exactly `size` bytes once decoded.
std::optional<std::vector<std::uint8_t>> decode_line(std::string_view line, std::size_t size) {
  // Unlike the outer decoding, no characters are skipped here, so even a stray blank makes the
  // line fail. The exact length lets callers index the result without further checks.
  ensure_sodium();
  std::vector<std::uint8_t> out(size + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), line.data(), line.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != line.data() + line.size() || length != size) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The caller guarantees that `offset` + N lies within `source`; the sizes demanded from
// decode_line do so, as in 10 + 32 = 42 for a key.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::vector<std::uint8_t>& source, std::size_t offset) {
  std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), N, target.begin());
}

}  // namespace

Result<MinisignPublicKey> decode_public_key(std::string_view base64_text) {
  auto text = decode_text(base64_text, "public key");
  if (!text.ok()) return text.error();
  const auto lines = split_lines(text.value());
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) return Failure{std::string(kInvalidEncoding)};
  // Two algorithm bytes, the 8-byte key id and the 32-byte key: 42 bytes, or 56 base64 characters.
  const auto raw = decode_line(lines[1], 2 + 8 + 32);
  if (!raw) return Failure{std::string(kInvalidEncoding)};
  // A key is marked "Ed" for both kinds of signature; whether the data is hashed first is decided
  // by the signature alone.
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return Failure{"Unexpected signature algorithm"};
  MinisignPublicKey key;
  copy_into(key.key_id, *raw, 2);
  copy_into(key.key, *raw, 10);
  return key;
}

Result<MinisignSignature> decode_signature(std::string_view base64_text) {
  auto text = decode_text(base64_text, "signature");
  if (!text.ok()) return text.error();
  const auto lines = split_lines(text.value());
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return Failure{std::string(kInvalidEncoding)};
  }
  const auto raw = decode_line(lines[1], 2 + 8 + 64);
  const auto global = decode_line(lines[3], 64);
  if (!raw || !global) return Failure{std::string(kInvalidEncoding)};
  MinisignSignature signature;
  if ((*raw)[0] == 'E' && (*raw)[1] == 'D') {
    signature.prehashed = true;
  } else if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    signature.prehashed = false;
  } else {
    return Failure{"This signature algorithm is not supported by this implementation"};
  }
  copy_into(signature.key_id, *raw, 2);
  copy_into(signature.signature, *raw, 10);
  // Kept byte for byte without its prefix, since the global signature covers exactly these bytes.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_into(signature.global_signature, *global, 0);
  return signature;
}

Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                    std::span<const std::uint8_t> data) {
  ensure_sodium();
  // The id only tells which key was meant and gives a clearer message; a match proves nothing
  // until the signatures below hold.
  if (key.key_id != signature.key_id) {
    return Failure{"The signature was created with a different key than the one provided"};
  }
  const Failure failed{"The signature verification failed"};
  if (signature.prehashed) {
    // 64 bytes, the full BLAKE2b-512 length. The length enters the hash itself, so a shorter
    // digest would not be a prefix of this one and verification would fail.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) != 0) {
      return failed;
    }
  } else if (crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(), key.key.data()) != 0) {
    return failed;
  }
  // The signature's 64 bytes come first, then the comment, which ties the comment to this
  // signature: an edited comment, or one taken from another signature, fails.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  const auto comment = bytes_of(signature.trusted_comment);
  global_message.insert(global_message.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    return failed;
  }
  return {};
}

std::optional<std::string_view> trusted_comment_field(std::string_view comment, std::string_view name) {
  constexpr std::string_view kBlanks = " \t";
  std::size_t start = comment.find_first_not_of(kBlanks);
  while (start != std::string_view::npos) {
    const std::size_t end = std::min(comment.find_first_of(kBlanks, start), comment.size());
    const std::string_view field = comment.substr(start, end - start);
    // The colon must follow the name directly, so "file" does not match "filename:x". The first
    // match wins, and "file:" gives an empty value rather than nullopt.
    if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
      return field.substr(name.size() + 1);
    }
    start = comment.find_first_not_of(kBlanks, end);
  }
  return std::nullopt;
}

Result<void> verify_minisign(std::string_view public_key_base64, std::string_view signature_base64,
                             std::span<const std::uint8_t> data) {
  // The key is decoded first, so when both texts are faulty the key's failure is the one returned.
  return decode_public_key(public_key_base64).and_then([&](const MinisignPublicKey& key) {
    return decode_signature(signature_base64).and_then([&](const MinisignSignature& signature) {
      return verify(key, signature, data);
    });
  });
}

}  // namespace quenlor::update
