/*
 * Tests a first-fit heap over the range [kBase, kBase + size) whose third constructor argument is
 * the granule that sizes are rounded up to. They check that allocation takes the lowest range that
 * fits, that release merges free neighbours, and that an aligned block leaves the gap before it
 * free. They also check that a release of anything not handed out changes nothing, and that 0
 * stands for no range.
 */
#include "phonesim/arm/first_fit_allocator.h"

#include <gtest/gtest.h>

namespace phonesim::arm {
namespace {

constexpr Address kBase = 0x1000;

TEST(FirstFitAllocator, HandsOutTheLowestRangeThatFitsRoundedToTheGranule) {
  FirstFitAllocator heap(kBase, 0x100, 8);
  EXPECT_EQ(heap.allocate(1), kBase);
  // 1 byte took a whole 8-byte granule, so this one starts at +8; 9 bytes round up to 16, so the
  // next block starts at +24.
  EXPECT_EQ(heap.allocate(9), kBase + 8);
  EXPECT_EQ(heap.allocate(16), kBase + 24);
  heap.release(kBase + 8);
  // The hole at +8 spans 16 bytes, too few for 24, so this block goes after the one ending at +40.
  EXPECT_EQ(heap.allocate(24), kBase + 40) << "the 16 bytes freed are too few";
  EXPECT_EQ(heap.allocate(8), kBase + 8) << "the first range that fits, not the last freed";
  // A failed allocation answers 0, not an exception.
  EXPECT_EQ(heap.allocate(0x100), 0u);
}

TEST(FirstFitAllocator, MergesAFreedBlockWithItsFreeNeighboursOnEitherSide) {
  FirstFitAllocator heap(kBase, 0x40, 8);
  const Address a = heap.allocate(16), b = heap.allocate(16), c = heap.allocate(16), d = heap.allocate(16);
  EXPECT_EQ(heap.allocate(1), 0u);
  heap.release(a);
  heap.release(c);
  heap.release(b);  // joins a and c into one range of 48
  EXPECT_EQ(heap.allocate(48), kBase);
  heap.release(kBase);
  heap.release(d);  // joins the range before it: the whole heap again
  EXPECT_EQ(heap.allocate(0x40), kBase);
}

TEST(FirstFitAllocator, AnAlignedBlockLeavesWhatLiesBeforeItFree) {
  FirstFitAllocator heap(kBase, 0x3000, 8);
  EXPECT_EQ(heap.allocate(8), kBase);
  EXPECT_EQ(heap.allocate_aligned(0x100, 0x1000), kBase + 0x1000);
  // 0xFF8 bytes fill exactly the gap from +8 up to the aligned block at +0x1000.
  EXPECT_EQ(heap.allocate(0xFF8), kBase + 8) << "the gap before the aligned block, to its last byte";
  EXPECT_EQ(heap.allocate(8), kBase + 0x1100);
}

TEST(FirstFitAllocator, ReleasingWhatItDidNotHandOutChangesNothing) {
  FirstFitAllocator heap(kBase, 0x20, 8);
  const Address a = heap.allocate(16);
  heap.release(a + 8);      // inside a block
  heap.release(kBase + 16); // free already
  heap.release(a);
  heap.release(a);          // twice
  EXPECT_EQ(heap.allocate(0x20), kBase);
  EXPECT_EQ(heap.allocate(8), 0u);
}

}  // namespace
}  // namespace phonesim::arm
