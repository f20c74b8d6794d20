/*
 * Tracks the deliverables' heap blocks, drawn from the phone memory, by host address with their
 * size and owning image, and keeps the bytes in use and their peak. New blocks are filled with
 * kFreshFill, release refuses addresses it did not hand out, and release_all frees one image's
 * blocks and reports how much they held.
 */
#include "phonesim/core/heap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "phonesim/core/memory.h"

namespace phonesim {

namespace {
// Fresh memory is not zero on the phone; a recognisable fill shows code that forgot to clear it.
constexpr int kFreshFill = 0xA5;
}  // namespace

Heap::~Heap() {
  for (auto& [block, info] : blocks_) memory_->release(reinterpret_cast<void*>(block));
}

void* Heap::allocate(std::size_t size, Image* owner) {
  // A one-shot counter: at 3, the third allocation from now is refused and reported to on_refused,
  // then counting stops at 0.
  if (fail_countdown_ != 0 && --fail_countdown_ == 0) {
    if (on_refused) on_refused(size, owner);
    return nullptr;
  }
  // A zero-byte request takes one byte so the block gets an address, but it is recorded as size 0.
  void* block = memory_->allocate(size == 0 ? 1 : size);
  if (!block) return nullptr;
  std::memset(block, kFreshFill, size);
  blocks_.emplace(reinterpret_cast<std::uintptr_t>(block), Block{size, owner});
  bytes_ += size;
  peak_bytes_ = std::max(peak_bytes_, bytes_);
  return block;
}

Heap::FreeResult Heap::release(void* block) {
  auto it = blocks_.find(reinterpret_cast<std::uintptr_t>(block));
  if (it == blocks_.end()) return FreeResult::not_allocated;
  memory_->release(block);
  bytes_ -= it->second.size;
  blocks_.erase(it);
  return FreeResult::freed;
}

bool Heap::contains(std::uintptr_t address, std::size_t size) const {
  // upper_bound finds the first block beginning after address, so the one before it is the only
  // candidate; a 16-byte block at 0x1000 holds (0x1008, 8) but not (0x1008, 9).
  auto it = blocks_.upper_bound(address);
  if (it == blocks_.begin()) return false;
  --it;
  return address + size <= it->first + it->second.size;
}

Image* Heap::owner(void* block, bool& found) const {
  auto it = blocks_.find(reinterpret_cast<std::uintptr_t>(block));
  found = it != blocks_.end();
  return found ? it->second.owner : nullptr;
}

Heap::Held Heap::release_all(Image* owner) {
  Held held;
  std::vector<std::uintptr_t> mine;
  for (const auto& [block, info] : blocks_)
    if (info.owner == owner) {
      held.bytes += info.size;
      ++held.blocks;
      mine.push_back(block);
    }
  // Freed after the walk, since release erases from blocks_.
  for (auto block : mine) release(reinterpret_cast<void*>(block));
  return held;
}

}  // namespace phonesim
