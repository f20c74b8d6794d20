// The phone's own processor for the loader: images placed in the phone's 32-bit memory and run on the emulated
// ARM926, with a debugger and a profile that may follow them.
#pragma once

#include <memory>

#include "phonesim/core/processor.h"

namespace phonesim {

std::unique_ptr<Processor> make_arm_processor(Phone& phone);

}  // namespace phonesim
