// Words the firmware keeps for its devices, which deliverables read in place at the address a slot holds.
#pragma once

#include <cstdint>

namespace fw {

// The battery level, 0 to 100.
constexpr unsigned kBatterySlot = 0xC8;
using BatteryLevel = std::uint16_t;
// A status word of the firmware's; 1 asks for the low processor clock.
constexpr unsigned kStatusSlot = 0xD3;
using StatusWord = std::uint32_t;

}  // namespace fw
