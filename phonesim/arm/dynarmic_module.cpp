// The dynarmic engine as phonesim loads it (phonesim_dynarmic.so): one entry point that makes the processor.
#include "phonesim/arm/dynarmic_cpu.h"

extern "C" phonesim::arm::PhoneCpu* phonesim_dynarmic_cpu(phonesim::arm::FirmwareCallHandler& firmware,
                                                          phonesim::arm::Address stacks_base) {
  return new phonesim::arm::DynarmicCpu(firmware, stacks_base);
}
