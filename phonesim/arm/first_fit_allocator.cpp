/*
 * Hands out blocks of one address range by first fit: allocation splits the first free range that
 * holds the aligned, rounded block and records its size by its address; release takes that size
 * back and merges the range with touching neighbours, so the free list stays sorted and no two
 * ranges touch.
 */
#include "phonesim/arm/first_fit_allocator.h"

#include <algorithm>

namespace phonesim::arm {

FirstFitAllocator::FirstFitAllocator(Address base, std::uint32_t size, std::uint32_t granule)
    : granule_(granule), free_{{base, size}} {}

Address FirstFitAllocator::allocate_aligned(std::uint32_t size, std::uint32_t alignment) {
  // Rounded in 64 bits so that a size near 4 GiB does not wrap: a granule of 16 turns a size of 20
  // into 32.
  const std::uint64_t rounded = (std::uint64_t{size} + granule_ - 1) & ~std::uint64_t{granule_ - 1};
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    const std::uint64_t begin = (std::uint64_t{it->begin} + alignment - 1) & ~std::uint64_t{alignment - 1};
    const std::uint64_t skipped = begin - it->begin;
    if (skipped + rounded > it->size) continue;
    const Range after{static_cast<Address>(begin + rounded), static_cast<std::uint32_t>(it->size - skipped - rounded)};
    // Bytes skipped for alignment stay free as the front of this range, and what lies past the
    // block follows it.
    if (skipped) {
      it->size = static_cast<std::uint32_t>(skipped);
      if (after.size) free_.insert(it + 1, after);
    } else if (after.size) {
      *it = after;
    } else {
      free_.erase(it);
    }
    const auto block = static_cast<Address>(begin);
    used_.emplace(block, static_cast<std::uint32_t>(rounded));
    return block;
  }
  return 0;
}

void FirstFitAllocator::release(Address block) {
  const auto used = used_.find(block);
  if (used == used_.end()) return;
  Range freed{block, used->second};
  used_.erase(used);
  auto next =
      std::lower_bound(free_.begin(), free_.end(), block, [](const Range& r, Address a) { return r.begin < a; });
  if (next != free_.begin()) {
    auto previous = next - 1;
    if (previous->begin + previous->size == freed.begin) {
      freed.begin = previous->begin;
      freed.size += previous->size;
      // Erasing returns the range after the merged one, which is where next pointed.
      next = free_.erase(previous);
    }
  }
  if (next != free_.end() && freed.begin + freed.size == next->begin) {
    next->begin = freed.begin;
    next->size += freed.size;
    return;
  }
  free_.insert(next, freed);
}

}  // namespace phonesim::arm
