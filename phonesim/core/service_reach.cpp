// What a service may read and write for the image that calls it: one check for every range an image hands over, the
// same on every processor, so that no service reaches memory the image could not, nor any of phonesim's own.
#include <cstdint>

#include "phonesim/core/hex.h"
#include "phonesim/core/phone.h"

namespace phonesim {

namespace {

// No record, text or buffer of the phone's comes near this: a longer range is a negative length gone unsigned.
constexpr word kLongestRange = 0x7FFFFFFF;

// What out_of_reach says of bytes that are nothing the firmware knows.
const std::string kWild = "wild";

std::string bytes(word count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// Whether [address, address + size) lies in [begin, begin + length), without wrapping.
bool inside(word address, word size, word begin, word length) {
  return address >= begin && address - begin <= length && size <= length - (address - begin);
}

}  // namespace

std::string Phone::given(const std::string& what) const {
  return serving_ ? what + " given to service " + hex(serving_) : what;
}

std::string Phone::at(word address) const {
  return hex(address) + (serving_ ? " given to service " + hex(serving_) : "");
}

std::string Phone::asked(const std::string& what) const {
  return (serving_ ? "service " + hex(serving_) : std::string("the firmware")) + " asked to " + what;
}

std::string Phone::out_of_reach(word address, word size, Reach access) const {
  const bool write = access == Reach::write;
  const Image* caller = this->caller();
  // Most ranges are the caller's own.
  if (const Image* image = caller && caller->contains(address) ? caller : images.containing(address)) {
    if (caller && image != caller) return asked(std::string(write ? "write" : "read") + " the memory of the image " + image->name);
    if (!image->contains(address, size)) return asked("reach past the end of the image " + image->name);
    if (write && !image->data_holds(address, size)) return asked("write the code or constants of the image " + image->name);
    return {};
  }
  word begin = 0;
  if (const DeliverableHeap::Block* block = heap.block_holding(address, begin)) {
    if (inside(address, size, begin, block->size)) return {};
    return asked("reach " + bytes(address - begin + size - block->size) + " past the end of a block of " +
                 bytes(block->size));
  }
  if (auto record = firmware_memory_.upper_bound(address); record != firmware_memory_.begin()) {
    --record;
    if (inside(address, size, record->first, record->second)) {
      if (write && read_only_records_.count(record->first)) return asked("write the firmware's own memory");
      return {};
    }
    if (address - record->first < record->second)
      return asked("reach " + bytes(address - record->first + size - record->second) +
                   " past the end of a firmware record of " + bytes(record->second));
  }
  if (processor_->stack_holds(address, size)) return {};
  if (processor_->firmware_may_read(address, size)) return write ? asked("write the firmware's own memory") : "";
  return kWild;
}

std::uint8_t* Phone::reach(word address, word size, Reach access, const std::string& what, std::size_t alignment) {
  if (address < kLowestAddress) fail("null " + given(what));
  if (address % alignment) fail("misaligned " + what + " " + at(address));
  if (size > kLongestRange) fail("length " + std::to_string(static_cast<std::int32_t>(size)) + " of " + given(what));
  // The phone's own work asks too (a screen's records): any memory a deliverable may use serves it.
  std::string refused = caller() ? out_of_reach(address, size ? size : 1, access) : std::string();
  std::uint8_t* host = refused.empty() ? memory().host(address, size) : nullptr;
  if (refused.empty() && !host) refused = kWild;
  if (refused.empty() && access == Reach::write && !deliverable_may_write(address, size))
    refused = asked("write the firmware's own memory");
  if (refused == kWild) fail("wild " + what + " " + at(address));
  if (!refused.empty()) fail(refused);
  return host;
}

word Phone::readable_from(word address) const {
  const Image* caller = this->caller();
  if (caller && caller->contains(address)) return caller->end - address;
  word begin = 0;
  if (const DeliverableHeap::Block* block = heap.block_holding(address, begin)) return begin + block->size - address;
  if (auto record = firmware_memory_.upper_bound(address); record != firmware_memory_.begin())
    if (--record; address - record->first < record->second) return record->first + record->second - address;
  return 0;
}

Image* Phone::owner_of(word address) const {
  if (Image* image = images.containing(address)) return image;
  word begin = 0;
  const DeliverableHeap::Block* block = heap.block_holding(address, begin);
  return block ? block->owner : nullptr;
}

}  // namespace phonesim
