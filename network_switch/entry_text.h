// The firmware entry addresses the user writes into Drennow's settings as hexadecimal text.
#pragma once

#include <cstdint>

namespace drennow {

// The digit a character stands for: "0" to "9", then "A" to "Z" (either case) as 10 to 35; anything else 0.
unsigned chr2num(char c);

// The address an entry text spells, or 0 when the text is refused. Only exactly eight hexadecimal digits beginning
// with "A0" (either case) are taken, so that nothing but a firmware address is ever entered; the text is read no
// further than its ninth byte, which must end it.
std::uint32_t entry_address(const char* text);

}  // namespace drennow
