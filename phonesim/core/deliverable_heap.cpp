/*
 * Records every block by its phone address in an ordered map, with its size, owning image and call
 * sites. allocate takes the bytes from Memory and counts them; release and release_all give them
 * back and uncount them. A zero-size block takes one host byte but counts as zero. block_from and
 * block_holding look up by address, and contains builds on them.
 */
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
  for (auto& [address, info] : blocks_) memory_->release(memory_->host(address, info.size ? info.size : 1));
}

void* DeliverableHeap::allocate(std::size_t size, Image* owner, std::vector<fw::word> sites) {
  // Counts down only while armed: with fail_at(2), the first call goes to 1 and proceeds, the
  // second reaches 0 and is refused, and the countdown then stays at 0 so later allocations
  // succeed.
  if (fail_countdown_ != 0 && --fail_countdown_ == 0) {
    if (on_refused) on_refused(size, owner);
    return nullptr;
  }
  // Subtracting rather than adding keeps the sum from overflowing, since bytes_ never exceeds
  // kCapacity.
  if (size > kCapacity - bytes_) return nullptr;
  void* block = memory_->allocate(size == 0 ? 1 : size);
  if (!block) return nullptr;
  std::memset(block, kFreshFill, size);
  blocks_.emplace(memory_->address(block), Block{size, owner, std::move(sites)});
  bytes_ += size;
  peak_bytes_ = std::max(peak_bytes_, bytes_);
  return block;
}

void DeliverableHeap::release(fw::word address) {
  auto it = blocks_.find(address);
  if (it == blocks_.end()) return;
  memory_->release(memory_->host(address, it->second.size ? it->second.size : 1));
  bytes_ -= it->second.size;
  blocks_.erase(it);
}

bool DeliverableHeap::contains(fw::word address, std::size_t size) const {
  fw::word begin = 0;
  const Block* block = block_holding(address, begin);
  // Subtracting keeps the check free of overflow: for a 16-byte block at 0x1000, 4 bytes at 0x100C
  // give 12 <= 12 and pass, while 4 bytes at 0x100D fail.
  return block && size <= block->size && address - begin <= block->size - size;
}

const DeliverableHeap::Block* DeliverableHeap::block_from(fw::word address, fw::word& begin) const {
  auto it = blocks_.upper_bound(address);
  if (it == blocks_.begin()) return nullptr;
  --it;
  begin = it->first;
  return &it->second;
}

const DeliverableHeap::Block* DeliverableHeap::block_holding(fw::word address, fw::word& begin) const {
  const Block* block = block_from(address, begin);
  // A zero-size block still holds the one address it begins at.
  return block && address < begin + std::max<std::size_t>(block->size, 1) ? block : nullptr;
}

Image* DeliverableHeap::owner(fw::word address, bool& found) const {
  auto it = blocks_.find(address);
  found = it != blocks_.end();
  return found ? it->second.owner : nullptr;
}

DeliverableHeap::Held DeliverableHeap::release_all(Image* owner) {
  Held held;
  std::vector<fw::word> mine;
  for (const auto& [block, info] : blocks_)
    if (info.owner == owner) {
      held.bytes += info.size;
      ++held.blocks;
      Amount& here = held.by_site[info.sites];
      here.bytes += info.size;
      ++here.blocks;
      mine.push_back(block);
    }
  // The blocks are freed after the loop because erasing from the map during the loop would
  // invalidate its iterator.
  for (fw::word block : mine) release(block);
  return held;
}

}  // namespace phonesim
