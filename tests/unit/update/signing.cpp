/*
 * Makes key pairs and signatures by running the minisign command on files, and converts their
 * contents to and from base64 with libsodium.
 */
#include "signing.hpp"

#include "https_fixture.hpp"

#include <sodium.h>

#include <vector>

namespace quenlor::test {

std::string base64(std::string_view bytes) {
  // The length from libsodium includes the closing NUL; returning data() as a C string drops it.
  std::vector<char> out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  return out.data();
}

std::string unbase64(std::string_view text) {
  // Decoded bytes never outnumber the base64 characters, so the text's size is room enough.
  std::vector<unsigned char> out(text.size());
  std::size_t length = 0;
  sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
}

SigningKey make_signing_key(const std::filesystem::path& folder, std::string_view name) {
  const auto secret = folder / (std::string(name) + ".key");
  const auto pub = folder / (std::string(name) + ".pub");
  // With -f an existing pair of the same name is overwritten.
  run_command("minisign -G -W -f -p '" + pub.string() + "' -s '" + secret.string() + "' >/dev/null");
  return SigningKey{secret, base64(read_text(pub))};
}

std::string release_comment(std::string_view version) {
  return "timestamp:1 file:installer version:" + std::string(version);
}

std::string sign(const SigningKey& key, std::string_view data, bool legacy, std::string_view trusted_comment) {
  const auto folder = key.secret_file.parent_path();
  // The names are fixed, so each call overwrites the last payload and signature in the key's
  // folder, and calls sharing a folder must not overlap.
  const auto file = folder / "payload.bin";
  const auto signature = folder / "payload.bin.minisig";
  write_text(file, data);
  run_command("minisign -S -s '" + key.secret_file.string() + "' -m '" + file.string() + "' -x '" + signature.string() +
              "' -t '" + std::string(trusted_comment) + "'" + (legacy ? " -l" : "") + " >/dev/null");
  return base64(read_text(signature));
}

}  // namespace quenlor::test
