/*
 * Turns a key into a slot index in two steps: one 128-bit hash is cut into three 32-bit numbers,
 * of which g picks the displacement pair, and f1 and f2 combine with that pair to give the slot.
 */
#include "site/perfect_hash.hpp"

#include "util/siphash.hpp"

namespace quenlor::site {

HashParts hash_parts(std::uint64_t hash_key, std::string_view key) {
  const util::Hash128 h = util::siphash13_128(0, hash_key, key);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1), static_cast<std::uint32_t>(h.h2)};
}

std::optional<std::size_t> slot_for(std::uint64_t hash_key, std::span<const Displacement> displacements,
                                    std::size_t slot_count, std::string_view key) {
  // Both sizes are divisors below, so neither may be zero.
  if (displacements.empty() || slot_count == 0) return std::nullopt;
  const HashParts parts = hash_parts(hash_key, key);
  const auto pair_count = static_cast<std::uint32_t>(displacements.size());
  const Displacement& d = displacements[parts.g % pair_count];
  return displace(parts.f1, parts.f2, d.d1, d.d2) % slot_count;
}

}  // namespace quenlor::site
