/*
 * Hashes bytes with SipHash: `compress` mixes the key and the data into four 64-bit words, and
 * siphash64 and siphash128 finalise that state into one or two results.
 */
#include "util/siphash.hpp"

#include <bit>

namespace quenlor::util {

namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  // Each step uses words that earlier steps changed, so the order of the lines is part of the
  // hash.
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  std::uint64_t digest() const { return v0 ^ v1 ^ v2 ^ v3; }
};

std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  // Goes from the last byte down so that p[0] ends up lowest, whatever the machine's byte order or
  // the pointer's alignment.
  for (int i = 7; i >= 0; --i)
    value = (value << 8) | p[i];
  return value;
}

template <int C>
State compress(std::uint64_t k0, std::uint64_t k1, bool wide, std::span<const std::uint8_t> data) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  // Sets the 128-bit form apart from the start, before any data is mixed in.
  if (wide) s.v1 ^= 0xee;

  const std::size_t whole = data.size() - data.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le64(data.data() + i);
    s.v3 ^= m;
    for (int r = 0; r < C; ++r)
      s.round();
    s.v0 ^= m;
  }
  // The last word carries the length modulo 256 in its top byte. For 19 bytes, `whole` is 16, the
  // top byte is 0x13 and the remaining three bytes fill the lowest 24 bits. At most seven bytes
  // remain, so they never reach the top; empty data still mixes in one zero word.
  std::uint64_t last = static_cast<std::uint64_t>(data.size() & 0xff) << 56;
  for (std::size_t i = whole; i < data.size(); ++i) {
    last |= static_cast<std::uint64_t>(data[i]) << (8 * (i - whole));
  }
  s.v3 ^= last;
  for (int r = 0; r < C; ++r)
    s.round();
  s.v0 ^= last;
  return s;
}

}  // namespace

template <int C, int D>
std::uint64_t siphash64(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
  State s = compress<C>(k0, k1, false, data);
  s.v2 ^= 0xff;
  for (int r = 0; r < D; ++r)
    s.round();
  return s.digest();
}

template <int C, int D>
Hash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
  State s = compress<C>(k0, k1, true, data);
  s.v2 ^= 0xee;
  for (int r = 0; r < D; ++r)
    s.round();
  // Must be read before the state is changed again for the second half.
  const std::uint64_t h1 = s.digest();
  s.v1 ^= 0xdd;
  for (int r = 0; r < D; ++r)
    s.round();
  return {h1, s.digest()};
}

// The template bodies are visible only here, so another pair of round counts needs its own line
// here and in the header.
template std::uint64_t siphash64<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
template std::uint64_t siphash64<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
template Hash128 siphash128<2, 4>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);
template Hash128 siphash128<1, 3>(std::uint64_t, std::uint64_t, std::span<const std::uint8_t>);

}  // namespace quenlor::util
