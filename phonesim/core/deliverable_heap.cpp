#include "phonesim/core/deliverable_heap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "phonesim/core/memory.h"

namespace phonesim {

namespace {
// Fresh memory is not zero on the phone; a recognisable fill shows code that forgot to clear it.
constexpr int kFreshFill = 0xA5;
}  // namespace

DeliverableHeap::~DeliverableHeap() {
  for (auto& [block, info] : blocks_) memory_->release(reinterpret_cast<void*>(block));
}

void* DeliverableHeap::allocate(std::size_t size, Image* owner) {
  if (fail_countdown_ != 0 && --fail_countdown_ == 0) {
    if (on_refused) on_refused(size, owner);
    return nullptr;
  }
  void* block = memory_->allocate(size == 0 ? 1 : size);
  if (!block) return nullptr;
  std::memset(block, kFreshFill, size);
  blocks_.emplace(reinterpret_cast<std::uintptr_t>(block), Block{size, owner});
  bytes_ += size;
  peak_bytes_ = std::max(peak_bytes_, bytes_);
  return block;
}

void DeliverableHeap::release(void* block) {
  auto it = blocks_.find(reinterpret_cast<std::uintptr_t>(block));
  if (it == blocks_.end()) return;
  memory_->release(block);
  bytes_ -= it->second.size;
  blocks_.erase(it);
}

bool DeliverableHeap::contains(std::uintptr_t address, std::size_t size) const {
  auto it = blocks_.upper_bound(address);
  if (it == blocks_.begin()) return false;
  --it;
  return address + size <= it->first + it->second.size;
}

Image* DeliverableHeap::owner(void* block, bool& found) const {
  auto it = blocks_.find(reinterpret_cast<std::uintptr_t>(block));
  found = it != blocks_.end();
  return found ? it->second.owner : nullptr;
}

DeliverableHeap::Held DeliverableHeap::release_all(Image* owner) {
  Held held;
  std::vector<std::uintptr_t> mine;
  for (const auto& [block, info] : blocks_)
    if (info.owner == owner) {
      held.bytes += info.size;
      ++held.blocks;
      mine.push_back(block);
    }
  for (auto block : mine) release(reinterpret_cast<void*>(block));
  return held;
}

}  // namespace phonesim
