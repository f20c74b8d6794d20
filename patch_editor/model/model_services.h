// Firmware services only the patch editor's model uses.
#pragma once

#include "frame/services.h"

namespace fw {

// Renames a file; refused when a file stands at the new path. 1 on success.
inline int rename(const char* from, const char* to, unsigned* err) {
  return static_cast<int>(call<0x8E>(from, to, err));
}

// A file's attribute byte (bit 0 read-only); 1 on success.
inline int get_attributes(const char* path, std::uint8_t* attributes, unsigned* err) {
  return static_cast<int>(call<0x12>(path, attributes, err));
}
inline int set_attributes(const char* path, std::uint8_t attributes, unsigned* err) {
  return static_cast<int>(call<0x13>(path, attributes, err));
}

}  // namespace fw
