// The entry texts come from the settings file, written by anyone: any bytes in the field must be refused or read
// as an address without reading past the field.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "network_switch/entry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The field as it lies in the block: twelve bytes, not necessarily ended.
  constexpr std::size_t kField = 12;
  std::vector<char> field(data, data + std::min(size, kField));
  field.resize(kField);
  const std::uint32_t address = drennow::entry_address(field.data());
  if (address != 0 && (address >> 24) != 0xA0) __builtin_trap();
  return 0;
}
