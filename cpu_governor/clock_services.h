// The firmware's clock, load, battery and status values, which only the clock governor reads.
#pragma once

#include <cstdint>

#include "frame/service_table.h"

namespace fw {

// The argument the firmware's clock requests take from applications; passed unchanged.
constexpr word kClockRequester = 2;

// Battery level on the 0 to 100 scale, a 16-bit word at the address in slot 0xC8.
inline std::uint16_t battery_level() { return *reinterpret_cast<const volatile std::uint16_t*>(slot(0xC8)); }
// A firmware status word at the address in slot 0xD3; 1 asks for the low rate.
inline std::uint32_t status_word() { return *reinterpret_cast<const volatile std::uint32_t*>(slot(0xD3)); }
inline std::uint32_t cpu_load() { return static_cast<std::uint32_t>(call<0x5D>()); }
// Below 53 while the low rate is in force, 104 while the high one is.
inline std::int32_t cpu_clock() { return static_cast<std::int32_t>(call<0x5C>()); }
inline void set_clock_low() { call<0x221>(kClockRequester); }
inline void set_clock_high() { call<0x222>(kClockRequester); }

}  // namespace fw
