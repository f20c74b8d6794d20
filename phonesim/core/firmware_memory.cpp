// The firmware's own memory: records and texts it hands the deliverables, outside their heap, and the checks that
// tell memory a deliverable may use from any other.
#include "phonesim/core/phone.h"

#include <cstring>

#include "phonesim/core/phone_parts.h"

namespace phonesim {

char* copy_to_firmware(Phone& phone, const std::string& text) {
  auto* copy = static_cast<char*>(phone.firmware_alloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void* Phone::firmware_alloc(std::size_t size) {
  void* block = memory().allocate(size ? size : 1);
  if (!block) return nullptr;
  std::memset(block, 0, size);
  firmware_memory_[memory().address(block)] = size;
  return block;
}

void Phone::firmware_free(void* block) {
  const word address = memory().address(block);
  read_only_records_.erase(address);
  if (firmware_memory_.erase(address)) memory().release(block);
}

void* Phone::firmware_alloc_read_only(std::size_t size) {
  void* block = memory().allocate_read_only(size ? size : 1);
  if (!block) return nullptr;
  std::memset(block, 0, size);
  const word address = memory().address(block);
  firmware_memory_[address] = size;
  read_only_records_[address] = size;
  return block;
}

bool Phone::deliverable_may_write(word address, std::size_t size) {
  // The record that begins last before the bytes' end is the only one that can overlap them.
  if (auto it = read_only_records_.lower_bound(address + size); it != read_only_records_.begin())
    if (--it; it->first + it->second > address) return false;
  return memory().deliverables_may_write(address, size);
}

word Phone::address_of(const void* host) {
  if (!host) return 0;
  const word address = memory().address(host);
  // The firmware's own records must lie where the image can reach them.
  if (address == 0) fail("a firmware record outside the phone's memory");
  return address;
}

bool Phone::handed_out(word address, std::size_t size) const {
  // The images first: a task's descriptor and name are read after every call into its image.
  if (images.containing(address, size)) return true;
  if (heap.contains(address, size)) return true;
  if (auto it = firmware_memory_.upper_bound(address); it != firmware_memory_.begin()) {
    --it;
    if (address - it->first <= it->second && size <= it->second - (address - it->first)) return true;
  }
  return false;
}

}  // namespace phonesim
