#pragma once
// SipHash with c compression and d finalisation rounds, in its 64-bit and 128-bit output forms.
// The site store keys its perfect hash with SipHash-1-3 (128-bit form).

#include <cstdint>
#include <span>
#include <string_view>

namespace quenlor::util {

struct Hash128 {
  std::uint64_t h1;  // first finalisation
  std::uint64_t h2;  // second finalisation
};

template <int C, int D>
std::uint64_t siphash64(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data);

template <int C, int D>
Hash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data);

inline Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  return siphash128<1, 3>(k0, k1, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
}

extern template std::uint64_t siphash64<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
extern template std::uint64_t siphash64<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
extern template Hash128 siphash128<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
extern template Hash128 siphash128<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);

}  // namespace quenlor::util
