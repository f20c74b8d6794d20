#include "phonesim/core/memory.h"

#include <cstring>

namespace phonesim {

const char* Memory::text(fw::word address) {
  // A page at a time: a text may end just before memory that is not there.
  constexpr fw::word kPage = 4096;
  for (fw::word at = address;;) {
    const fw::word page_end = (at / kPage + 1) * kPage;
    const std::uint8_t* bytes = host(at, page_end - at);
    if (!bytes) return nullptr;
    if (const void* zero = std::memchr(bytes, 0, page_end - at))
      return reinterpret_cast<const char*>(host(address, static_cast<const std::uint8_t*>(zero) - bytes + at - address + 1));
    at = page_end;
  }
}

}  // namespace phonesim
