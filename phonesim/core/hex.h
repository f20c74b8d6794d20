// Numbers as the log and the faults write them: "0x", then upper-case hexadecimal digits, at least `digits` of them.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace phonesim {

inline std::string hex(std::uint64_t value, int digits = 1) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*" PRIX64, digits, value);
  return text;
}

}  // namespace phonesim
