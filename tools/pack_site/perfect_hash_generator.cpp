/*
 * Searches for a hash that sends n keys to n slots with no collision and no gap.
 * generate_perfect_hash draws hash keys from a seeded generator and hands each to try_hash_key,
 * which splits the keys into buckets and looks for one displacement pair per bucket. The same keys
 * in the same order with the same seed give the same table.
 */
#include "perfect_hash_generator.hpp"

#include <algorithm>
#include <stdexcept>

namespace quenlor::pack {

namespace {

constexpr std::size_t kKeysPerPair = 5;

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// One attempt with a given hash key: place the buckets, largest first, each with the first
// displacement pair that puts all of its keys into free, distinct slots.
bool try_hash_key(const std::vector<std::string>& keys, std::uint64_t hash_key, PerfectHash& out) {
  const std::size_t n = keys.size();
  // Rounds up, so 12 keys get (12 + 4) / 5 = 3 pairs and a single key still gets one. n must not
  // be 0, which the caller rules out.
  const std::size_t pair_count = (n + kKeysPerPair - 1) / kKeysPerPair;
  std::vector<site::HashParts> parts(n);
  std::vector<std::vector<std::size_t>> buckets(pair_count);
  for (std::size_t i = 0; i < n; ++i) {
    parts[i] = site::hash_parts(hash_key, keys[i]);
    buckets[parts[i].g % static_cast<std::uint32_t>(pair_count)].push_back(i);
  }
  std::vector<std::size_t> order(pair_count);
  for (std::size_t b = 0; b < pair_count; ++b)
    order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  constexpr std::size_t kFree = SIZE_MAX;
  std::vector<std::size_t> slot_to_key(n, kFree);
  // Slots tried by the current candidate pair carry the current generation number.
  std::vector<std::uint64_t> tried(n, 0);
  // Raised before each candidate, so 0 marks a slot not yet tried, and marks from a rejected pair
  // go stale without clearing the vector.
  std::uint64_t generation = 0;
  std::vector<site::Displacement> displacements(pair_count, {0, 0});
  std::vector<std::size_t> placed;

  for (const std::size_t b : order) {
    const auto& bucket = buckets[b];
    if (bucket.empty()) continue;
    bool done = false;
    for (std::uint32_t d1 = 0; d1 < n && !done; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !done; ++d2) {
        ++generation;
        placed.clear();
        bool fits = true;
        for (const std::size_t k : bucket) {
          const std::size_t slot = site::displace(parts[k].f1, parts[k].f2, d1, d2) % n;
          // The second test catches two keys of this bucket landing on one slot.
          if (slot_to_key[slot] != kFree || tried[slot] == generation) {
            fits = false;
            break;
          }
          tried[slot] = generation;
          placed.push_back(slot);
        }
        if (!fits) continue;
        // Slots are claimed only after the whole bucket fits, so a rejected pair has nothing to
        // undo.
        for (std::size_t j = 0; j < bucket.size(); ++j)
          slot_to_key[placed[j]] = bucket[j];
        displacements[b] = {d1, d2};
        done = true;
      }
    }
    if (!done) return false;
  }
  // out is touched only on success; a failed attempt leaves it as it was for the next hash key.
  out.hash_key = hash_key;
  out.displacements = std::move(displacements);
  out.slot_to_key = std::move(slot_to_key);
  return true;
}

}  // namespace

PerfectHash generate_perfect_hash(const std::vector<std::string>& keys, std::uint64_t seed) {
  PerfectHash result;
  if (keys.empty()) return result;
  std::uint64_t state = seed;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (try_hash_key(keys, splitmix64(state), result)) return result;
  }
  // Equal keys share a bucket and a slot under every pair, so they fail all 1000 attempts and end
  // here.
  throw std::runtime_error("no perfect hash found for " + std::to_string(keys.size()) + " keys (are two keys equal?)");
}

}  // namespace quenlor::pack
