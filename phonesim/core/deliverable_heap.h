// Memory the firmware hands out (service 0x14), counted per image so that what an image leaves behind at its
// freeing is reported, and a free of memory it does not hold is caught. Blocks are known by their phone address,
// as the images and the services name them; only the bytes of a new block are handed over as host memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "frame/firmware.h"

namespace phonesim {

struct Image;
class Memory;

class DeliverableHeap {
 public:
  // The most the deliverables hold at once: the phone's heap, so that a block the phone could never give is none on
  // the desk too, and the desk never grows past what a phone has.
  static constexpr std::size_t kCapacity = 16u << 20;
  ~DeliverableHeap();
  // The phone's memory the blocks come from; set before the first allocation.
  void set_memory(Memory* memory) { memory_ = memory; }
  // The new block's bytes; null when the fault injection says so (or the phone has no memory left). `sites`: where
  // the owner's code called for it (Phone::call_sites), told with a leak.
  void* allocate(std::size_t size, Image* owner, std::vector<fw::word> sites = {});
  // Gives the block at `address` back. Nothing is reported: the free service finds the block with owner() first and faults a free
  // of what is none, and the firmware frees only blocks it allocated, or a wide text's body, which the wide text's
  // owner may have pointed elsewhere (that is no block, and stays untouched).
  void release(fw::word address);
  // Whether the bytes lie inside one block.
  bool contains(fw::word address, std::size_t size) const;
  // The image that allocated the block at `address` (null for none, or the phone's own); `found` tells whether a
  // block begins there.
  Image* owner(fw::word address, bool& found) const;

  struct Block {
    std::size_t size;
    Image* owner;
    std::vector<fw::word> sites;
  };
  // The block that holds `address` and where it begins; null where no block does.
  const Block* block_holding(fw::word address, fw::word& begin) const;
  // The last block that begins at or before `address`, whether or not it reaches it; null where none does.
  const Block* block_from(fw::word address, fw::word& begin) const;

  struct Amount {
    std::size_t bytes = 0;
    std::size_t blocks = 0;
  };
  struct Held : Amount {
    std::map<std::vector<fw::word>, Amount> by_site;  // the same, by where each block was allocated
  };
  // Frees what `owner` still holds and tells how much that was.
  Held release_all(Image* owner);

  // What the deliverables hold now, and the most they held at once since the phone started (a soak's measure).
  struct Usage {
    std::size_t bytes = 0;
    std::size_t blocks = 0;
    std::size_t peak_bytes = 0;
  };
  Usage usage() const { return {bytes_, blocks_.size(), peak_bytes_}; }

  // The Nth allocation from now (1: the next) gets no memory; 0: none fails.
  void fail_at(unsigned n) { fail_countdown_ = n; }
  // Told of the allocation that the injection refused: a test that walks the failure over every allocation of a
  // run knows from it when it has passed the last one.
  std::function<void(std::size_t size, Image* owner)> on_refused;

 private:
  Memory* memory_ = nullptr;
  std::map<fw::word, Block> blocks_;  // by phone address
  unsigned fail_countdown_ = 0;
  std::size_t bytes_ = 0;
  std::size_t peak_bytes_ = 0;
};

}  // namespace phonesim
