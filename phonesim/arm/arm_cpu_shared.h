// What the processor's source files share: the state register's bits they read and write, and unicorn's errors
// turned into exceptions.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "phonesim/core/hex.h"

namespace phonesim::arm {

// Where unicorn ends a run by itself: address 0, which only a null procedure jumps to (a fault, as any undeclared
// address is). Every other stop comes from a hook. unicorn forgets what it translated at the end address after every
// run, but for address 0: at an address never mapped that cost a page walk a run, 4 % of a day on this processor.
inline constexpr std::uint64_t kEnd = 0;

inline void check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
}

}  // namespace phonesim::arm
