// libFuzzer target: the minisign public-key and signature texts as the update service gets
// them (base64 of the files). The first byte picks how the rest is used:
//   even: the rest is the base64 text itself (exercises the outer decoding);
//   odd:  the rest is a file's contents, base64-encoded here (exercises the line formats).
// Both texts are decoded, and a signature is verified with the seeds' key over "data", and
// with whatever key the same input decodes to. No input may crash or pass unchecked.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/minisign.hpp"

namespace {

// The public key of the pair that signed the seeds' "data" (corpus/minisign_fuzz/).
constexpr std::string_view kSeedKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTI2NzgyQjFERkY5N0UxRgpSV1FmZnZuZnNZSm5rdE96"
    "R2loSUdTNUY0UENiaUZTcjVUOXR6dVlnUUZaKzYweXA0alRFVkwvYgo=";

std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenlor::update;
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) ? to_base64(rest) : std::string(rest);
  static const std::string_view signed_bytes = "data";
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(signed_bytes.data()), signed_bytes.size());

  const auto key = decode_public_key(text);
  if (!key.ok() && key.error().message.empty()) std::abort();
  const auto signature = decode_signature(text);
  if (!signature.ok()) {
    if (signature.error().message.empty()) std::abort();
    return 0;
  }
  if (const auto checked = verify_minisign(kSeedKey, text, bytes); !checked.ok() && checked.error().message.empty()) {
    std::abort();
  }
  if (key.ok()) {
    (void)verify(key.value(), signature.value(), bytes);
  }
  return 0;
}
