#pragma once
// Finds a hash key and displacement pairs (one per five keys, rounded up) that send every key
// to a slot of its own under the site store's look-up.

#include "site/perfect_hash.hpp"

#include <string>
#include <vector>

namespace quenlor::pack {

struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<site::Displacement> displacements;
  std::vector<std::size_t> slot_to_key;  // slot i holds keys[slot_to_key[i]]
};

// Deterministic for the same keys and seed. Keys must be distinct.
PerfectHash generate_perfect_hash(const std::vector<std::string>& keys, std::uint64_t seed = 0x5157454e4c4f52ULL);

}  // namespace quenlor::pack
