// The phone's own processor for the loader: images placed in the phone's 32-bit memory and run on the emulated
// ARM926, with a debugger and a profile that may follow them.
#pragma once

#include <memory>

#include "phonesim/core/processor.h"

namespace phonesim {

// What emulates the processor: unicorn's ARM926, the reference that the debugger, the profile and the memory check
// need, or dynarmic's recompiler, the fast one.
enum class ArmEngine { unicorn, dynarmic };

// On unicorn.
std::unique_ptr<Processor> make_arm_processor(Phone& phone);
// What makes the ARM processor on `engine`.
MakeProcessor arm_processor_on(ArmEngine engine);
// Whether `engine` can run here (dynarmic's module loads); else why not.
bool arm_engine_available(ArmEngine engine, std::string& why);
// The engine of a run that names none: dynarmic for a plain run, where its module loads; unicorn for a run the
// debugger, the profile or the memory check watches (`watched`), whose hooks are unicorn's, and where dynarmic's
// module does not load. Both run every image alike.
ArmEngine arm_engine_for(bool watched);

}  // namespace phonesim
