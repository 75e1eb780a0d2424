#pragma once
// Minisign keys and signatures made by the minisign tool itself, in base64 as the update
// manifest and the settings carry them.

#include <filesystem>
#include <string>
#include <string_view>

namespace quenlor::test {

struct SigningKey {
  std::filesystem::path secret_file;
  std::string pubkey_base64;  // base64 of the public-key file
};

// A new unencrypted key pair in `folder` (minisign -G -W).
SigningKey make_signing_key(const std::filesystem::path& folder, std::string_view name);

// The trusted comment of a release's signature: minisign's fields and the version signed.
std::string release_comment(std::string_view version);

// base64 of the signature file minisign writes for `data`; `legacy` signs with -l.
std::string sign(const SigningKey& key, std::string_view data, bool legacy = false,
                 std::string_view trusted_comment = "timestamp:1 file:installer version:31.37.0");

std::string base64(std::string_view bytes);
std::string unbase64(std::string_view text);

}  // namespace quenlor::test
