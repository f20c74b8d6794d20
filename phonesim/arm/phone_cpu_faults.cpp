// What an image did wrong, told in the words of its fault, the same whichever engine caught it.
#include <cstring>

#include "phonesim/arm/phone_cpu.h"
#include "phonesim/core/hex.h"

namespace phonesim::arm {

namespace {

// The registers of the control coprocessor (15) that set up the phone's memory, by their number: what an image
// that writes one is told it did.
const char* memory_setup_register(unsigned crn) {
  switch (crn) {
    case 1: return "the processor's system control register";
    case 2: return "the processor's translation table base";
    case 3: return "the processor's domain access control";
    default: return nullptr;
  }
}

}  // namespace

std::string PhoneCpu::refused_instruction(Address at, bool thumb) const {
  // A write to a register that sets up the phone's memory (MCR or MCR2 to coprocessor 15) is named. Thumb code of
  // this processor has no coprocessor instructions.
  std::uint32_t word = 0;
  if (const std::uint8_t* insn = thumb ? nullptr : host(at, 4)) std::memcpy(&word, insn, 4);
  const bool coprocessor_write = (word & 0x0F100010u) == 0x0E000010u;
  const unsigned coprocessor = (word >> 8) & 0xF;
  if (coprocessor_write && coprocessor == 15)
    if (const char* name = memory_setup_register((word >> 16) & 0xF))
      return std::string("writes ") + name + " at " + hex(at, 8);
  return "undefined instruction at " + hex(at, 8);
}

std::string PhoneCpu::undeclared_jump(Address at, bool thumb) const {
  // As the image named it: Thumb code's addresses are odd.
  return "jump to undeclared address " + hex(at | (thumb ? 1 : 0), 8);
}

std::string PhoneCpu::bad_data_access(Address at, bool write) const {
  if (in_stacks_region(at) && !mapped(at)) return "stack overflow";
  if (const Code* code = write ? sealed_holding(at) : nullptr)
    return "write to " + hex(at, 8) + ", the code or constants of the image " + code->owner;
  if (write && mapped(at)) return "write to " + hex(at, 8) + ", the firmware's own memory";
  return std::string(write ? "write to " : "read of ") + hex(at, 8) + ", outside the phone's memory";
}

std::string PhoneCpu::calls_back_inside(unsigned number, Address routine) {
  if (routine) return "the firmware routine at " + hex(routine, 8) + " calls image code while answered inside the emulator's hook";
  return "service " + hex(number) + " calls image code while answered inside the emulator's hook";
}

}  // namespace phonesim::arm
