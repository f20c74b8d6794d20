// Numbers into 8-bit texts. The firmware formats into wide texts only (fw::wsprintf); a path, a file's line or a
// pop-up's text is 8-bit, so its numbers are written here.
#pragma once

#include <cstdint>

namespace frame {

// The most a decimal of 32 bits takes: a sign, ten digits and the terminating zero.
constexpr unsigned kDecimalRoom = 12;

// Writes `value` in decimal at `out`, with at least `width` digits (zeros in front: width 2 writes 7 as "07"), a
// minus sign before a negative value, and a terminating zero. Returns the address of that zero, where more text may
// follow. `out` needs room for kDecimalRoom bytes, or width + 2 where the width is larger.
inline char* put_decimal(char* out, std::int32_t value, unsigned width = 1) {
  // Counted as unsigned, so that the lowest value has its magnitude too.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  if (value < 0) *out++ = '-';
  char digits[10];
  unsigned count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (unsigned zeros = count; zeros < width; ++zeros) *out++ = '0';
  while (count != 0) *out++ = digits[--count];
  *out = 0;
  return out;
}

}  // namespace frame
