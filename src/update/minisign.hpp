#pragma once
// Verification of minisign signatures: the update-signing public key and an installer's
// signature both arrive as base64 of the files the minisign format defines.

#include "util/result.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenlor::update {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": Ed25519 over the BLAKE2b-512 digest; "Ed": over the data itself
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// `base64_text` is the base64 form of a public-key file (comment line and key line).
Result<MinisignPublicKey> decode_public_key(std::string_view base64_text);

// `base64_text` is the base64 form of a signature file (four lines).
Result<MinisignSignature> decode_signature(std::string_view base64_text);

// Checks the key identifier, the signature over `data` and the global signature over the
// signature followed by the trusted comment; the failure names the first that does not hold.
Result<void> verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                    std::span<const std::uint8_t> data);

// The value of `name` in a trusted comment made of minisign's "name:value" fields (separated by
// blanks, as in "timestamp:1765000000\tfile:quenlor.bin\tversion:31.37.0"); nullopt when the
// comment has no such field.
std::optional<std::string_view> trusted_comment_field(std::string_view comment, std::string_view name);

// Decodes both texts and verifies `data`: the whole check an installer must pass.
Result<void> verify_minisign(std::string_view public_key_base64, std::string_view signature_base64,
                             std::span<const std::uint8_t> data);

}  // namespace quenlor::update
