// The firmware's clock, load, battery and status values, which only the clock governor reads.
#pragma once

#include <cstdint>

#include "frame/device_words.h"
#include "frame/service_table.h"

namespace fw {

// The argument the firmware's clock requests take from applications; passed unchanged.
constexpr word kClockRequester = 2;

inline BatteryLevel battery_level() { return *reinterpret_cast<const volatile BatteryLevel*>(slot(kBatterySlot)); }
inline StatusWord status_word() { return *reinterpret_cast<const volatile StatusWord*>(slot(kStatusSlot)); }
inline std::uint32_t cpu_load() { return static_cast<std::uint32_t>(call<0x5D>()); }
// Below 53 while the low rate is in force, 104 while the high one is.
inline std::int32_t cpu_clock() { return static_cast<std::int32_t>(call<0x5C>()); }
inline void set_clock_low() { call<0x221>(kClockRequester); }
inline void set_clock_high() { call<0x222>(kClockRequester); }

}  // namespace fw
