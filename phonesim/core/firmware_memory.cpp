// The firmware's own memory: records and texts it hands the deliverables, outside their heap, and the checks that
// tell memory a deliverable may use from any other.
#include "phonesim/core/phone.h"

#include <cstring>

#include "phonesim/core/hex.h"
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
  if (firmware_memory_.erase(memory().address(block))) memory().release(block);
}

word Phone::address_of(const void* host) {
  if (!host) return 0;
  const word address = memory().address(host);
  // The firmware's own records must lie where the image can reach them.
  if (address == 0) fail("a firmware record outside the phone's memory");
  return address;
}

bool Phone::handed_out(word address, std::size_t size) const {
  if (heap.contains(address, size)) return true;
  if (auto it = firmware_memory_.upper_bound(address); it != firmware_memory_.begin()) {
    --it;
    if (address + size <= it->first + it->second) return true;
  }
  return images.containing(address, size) != nullptr;
}

std::uint8_t* Phone::check_memory(word address, std::size_t size, const std::string& what) {
  if (address < kLowestAddress) fail("null " + what);
  std::uint8_t* host = memory().host(address, size);
  if (!host) fail("wild " + what + " " + hex(address));
  return host;
}

}  // namespace phonesim
