#pragma once
// The perfect-hash look-up shared by the site store and its build-time generator:
// SipHash-1-3 (128-bit form, keys 0 and the table's hash key) picks a displacement pair,
// which places the key in a slot of its own.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quenlor::site {

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct HashParts {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

HashParts hash_parts(std::uint64_t hash_key, std::string_view key);

inline std::uint32_t displace(std::uint32_t f1, std::uint32_t f2, std::uint32_t d1, std::uint32_t d2) {
  return d2 + f1 * d1 + f2;  // modulo 2^32 by unsigned arithmetic
}

// The slot a key would occupy; nullopt for an empty table.
std::optional<std::size_t> slot_for(std::uint64_t hash_key, std::span<const Displacement> displacements,
                                    std::size_t slot_count, std::string_view key);

// A read-only perfect-hash map whose slots each hold a `key` member.
template <typename Slot>
struct PerfectHashMap {
  std::uint64_t hash_key = 0;
  std::span<const Displacement> displacements;
  std::span<const Slot> slots;

  // The slot holding exactly `key`, after one key comparison; nullptr when absent.
  const Slot* find(std::string_view key) const {
    const auto index = slot_for(hash_key, displacements, slots.size(), key);
    if (!index) return nullptr;
    const Slot& slot = slots[*index];
    return slot.key == key ? &slot : nullptr;
  }
};

}  // namespace quenlor::site
