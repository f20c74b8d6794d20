// The firmware's heap on the phone's processor: first fit over the free ranges by address, neighbours merged on
// release. The free ranges are a sorted vector, which the first fit walks anyway; the blocks handed out are looked up
// by address alone. Trees for both took most of an allocation's time.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "phonesim/arm/phone_cpu.h"

namespace phonesim::arm {

class FirstFitAllocator {
 public:
  // Blocks are rounded up to a multiple of `granule` (a power of two), and begin on one.
  FirstFitAllocator(Address base, std::uint32_t size, std::uint32_t granule);
  // 0 where no free range holds the block.
  Address allocate(std::uint32_t size) { return allocate_aligned(size, granule_); }
  // A block that begins on a multiple of `alignment` (a power of two, at least the granule); what lies before it in
  // its free range stays free.
  Address allocate_aligned(std::uint32_t size, std::uint32_t alignment);
  // A block this allocator did not hand out, or has taken back, is left alone.
  void release(Address block);

 private:
  struct Range {
    Address begin;
    std::uint32_t size;
  };
  std::uint32_t granule_;
  std::vector<Range> free_;  // by address, never touching
  std::unordered_map<Address, std::uint32_t> used_;  // each block's size
};

}  // namespace phonesim::arm
