// What the processor's source files share: the state register's bits they read and write, and unicorn's errors
// turned into exceptions.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "phonesim/core/hex.h"

namespace phonesim::arm {

inline constexpr std::uint32_t kThumbBit = 1u << 5;  // in the CPSR
// Every call into an image starts in user mode, ARM state, interrupts enabled, flags clear. In user mode an image
// can change none of the processor's setup: not its mode, not the interrupt masks, not the system control register
// (an MCR to the control coprocessor is an undefined instruction there), so none of it reaches the next image. The
// door to the firmware is the software interrupt, which user mode has.
inline constexpr std::uint32_t kFirmwareCpsr = 0x10;
// Where unicorn ends a run by itself: address 0, which only a null procedure jumps to (a fault, as any undeclared
// address is). Every other stop comes from a hook. unicorn forgets what it translated at the end address after every
// run, but for address 0: at an address never mapped that cost a page walk a run, 4 % of a day on this processor.
inline constexpr std::uint64_t kEnd = 0;

inline void check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
}

}  // namespace phonesim::arm
