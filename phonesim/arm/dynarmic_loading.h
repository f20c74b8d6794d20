// The dynarmic engine, kept in a module of its own that phonesim loads only for the runs that use it.
#pragma once

#include <memory>
#include <string>

#include "phonesim/arm/phone_cpu.h"

namespace phonesim::arm {

// Whether the module loads; else why not.
bool dynarmic_loadable(std::string& why);
// The processor on dynarmic; throws std::runtime_error where the module does not load.
std::unique_ptr<PhoneCpu> make_dynarmic_cpu(FirmwareCallHandler& firmware, Address stacks_base);

}  // namespace phonesim::arm
