// A function of LLVM's library that the stand-in defines: should dynarmic ever call it, phonesim says which and
// stops, since nothing it could return would be LLVM's answer.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace phonesim::arm::llvm_stand_in {

[[noreturn]] inline void refuse(const char* function) {
  const char* parts[] = {"phonesim: dynarmic called LLVM's ", function,
                         ", which phonesim does not load (phonesim_llvm_stand_in.so stands in for its library)\n"};
  for (const char* part : parts)
    if (write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
  std::abort();
}

}  // namespace phonesim::arm::llvm_stand_in

#define PHONESIM_REFUSED_LLVM_FUNCTION(name) \
  extern "C" [[noreturn]] void name() { phonesim::arm::llvm_stand_in::refuse(#name); }
