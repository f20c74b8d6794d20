// Tolvane's settings block, mirrored in "\ZBin\etc\Tolvane.bcfg" of the card or the internal disk.
#pragma once

#include <cstdint>

#include "frame/settings_block.h"

namespace tolvane {

extern const cfg::Store store;

// The yes/no choices do not share one order: 0 is yes for these three...
extern const std::uint32_t& ChangeProf;
extern const std::uint32_t& LightOnV;
extern const std::uint32_t& VibraOnV;
// ...and 1 is yes for the repeat.
extern const std::uint32_t& loop;
constexpr std::uint32_t kYes = 0;
constexpr std::uint32_t kRepeat = 1;

extern const std::uint32_t& SilentProfile;  // the profile to switch to, plus one
extern const std::uint32_t& x75;            // phone family: 0 "x65, x70", else "C75, C72, ME75"
extern const std::uint32_t& tmr;            // refill period in ticks
extern const std::uint32_t& lighting;       // 0 display, 1 keyboard, 2 dynamic light, 3 all three

}  // namespace tolvane
