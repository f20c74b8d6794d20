// Firmware services only the patch editor's model uses.
#pragma once

#include "frame/services.h"

namespace fw {

// Renames a file; a file standing at the new path is replaced in the same step. 1 on success.
inline int rename(const char* from, const char* to, unsigned* err) {
  return static_cast<int>(service(0x8E, from, to, err));
}

}  // namespace fw
