// The door on the phone: a service is a software interrupt whose number is the service number, with the arguments
// where the ARM procedure call standard puts them (four in r0-r3, the rest on the stack) and one word back in r0.
//
// The number is part of the instruction, so it must be known when compiling: `service` is always inlined and its
// number reaches the assembler as a constant. The interrupt itself is raised in ARM state, where the instruction
// has room for every number (Thumb's holds eight bits), by a small ARM routine per number. Each translation unit
// emits the routines it calls in COMDAT groups, so an image keeps one copy of each; a Thumb caller reaches them
// with a branch-and-link that the linker turns into one with exchange.
//
// Included by frame/firmware.h only.
#pragma once

#include <cstdint>

#if defined(__thumb__)
#define FW_DOOR_CALLER_STATE ".thumb"
#else
#define FW_DOOR_CALLER_STATE ".arm"
#endif

// fw_door_routine: the routine `name` raising interrupt `number`, unless this unit has it already. With `stack`
// from 1 to 4, ip points to that many words after the fourth, which the routine lays on the stack (keeping it
// aligned to eight bytes) for the firmware to find.
// fw_swi / fw_swix: a call of it with up to four words, or with more.
asm(R"(
.macro fw_door_routine name, number, stack
.ifndef \name
.pushsection .text.\name,"axG",%progbits,\name,comdat
.arm
.p2align 2
.weak \name
.hidden \name
.type \name,%function
\name:
.if \stack
  stmfd sp!, {r4-r7}
  sub sp, sp, #16
.if \stack == 1
  ldr r4, [ip]
  str r4, [sp]
.elseif \stack == 2
  ldmia ip, {r4-r5}
  stmia sp, {r4-r5}
.elseif \stack == 3
  ldmia ip, {r4-r6}
  stmia sp, {r4-r6}
.else
  ldmia ip, {r4-r7}
  stmia sp, {r4-r7}
.endif
  swi \number
  add sp, sp, #16
  ldmfd sp!, {r4-r7}
.else
  swi \number
.endif
  bx lr
.size \name, .-\name
.popsection
)" FW_DOOR_CALLER_STATE R"(
.endif
.endm
.macro fw_swi number
fw_door_routine __fw_swi_\number, \number, 0
bl __fw_swi_\number
.endm
.macro fw_swix number, stack
fw_door_routine __fw_swi_\number\()_\stack, \number, \stack
bl __fw_swi_\number\()_\stack
.endm
)");

namespace fw {

// Calls service `number` with the given arguments (numbers, pointers or function addresses). `number` must be a
// constant where the call is written.
template <typename... Args>
[[gnu::always_inline]] inline word service(unsigned number, Args... args) {
  constexpr unsigned count = sizeof...(Args);
  static_assert(count <= 8, "a firmware service takes at most eight words");
  const word w[count > 0 ? count : 1] = {detail::to_word(args)...};
  // Only the registers that carry arguments are loaded; the others are handed over as they are, since the
  // firmware may change any of r0-r3 and ip.
  register word r0 asm("r0");
  register word r1 asm("r1");
  register word r2 asm("r2");
  register word r3 asm("r3");
  if constexpr (count == 0) {
    asm volatile("fw_swi %c[n]" : "=r"(r0), "=r"(r1), "=r"(r2), "=r"(r3) : [n] "i"(number) : "ip", "lr", "memory", "cc");
  } else if constexpr (count == 1) {
    r0 = w[0];
    asm volatile("fw_swi %c[n]" : "+r"(r0), "=r"(r1), "=r"(r2), "=r"(r3) : [n] "i"(number) : "ip", "lr", "memory", "cc");
  } else if constexpr (count == 2) {
    r0 = w[0];
    r1 = w[1];
    asm volatile("fw_swi %c[n]" : "+r"(r0), "+r"(r1), "=r"(r2), "=r"(r3) : [n] "i"(number) : "ip", "lr", "memory", "cc");
  } else if constexpr (count == 3) {
    r0 = w[0];
    r1 = w[1];
    r2 = w[2];
    asm volatile("fw_swi %c[n]" : "+r"(r0), "+r"(r1), "+r"(r2), "=r"(r3) : [n] "i"(number) : "ip", "lr", "memory", "cc");
  } else if constexpr (count == 4) {
    r0 = w[0];
    r1 = w[1];
    r2 = w[2];
    r3 = w[3];
    asm volatile("fw_swi %c[n]" : "+r"(r0), "+r"(r1), "+r"(r2), "+r"(r3) : [n] "i"(number) : "ip", "lr", "memory", "cc");
  } else {
    r0 = w[0];
    r1 = w[1];
    r2 = w[2];
    r3 = w[3];
    register const word* rest asm("ip") = w + 4;
    asm volatile("fw_swix %c[n], %c[stack]"
                 : "+r"(r0), "+r"(r1), "+r"(r2), "+r"(r3), "+r"(rest)
                 : [n] "i"(number), [stack] "i"(count - 4)
                 : "lr", "memory", "cc");
  }
  return r0;
}

// The word the firmware keeps in slot `n` (service number 0x8000 + n).
[[gnu::always_inline]] inline word slot(unsigned n) { return service(0x8000u | n); }

// On the phone a fixed firmware address is read where it lies, and a user's entry address is entered with a
// branch-and-exchange, so that an odd address runs in Thumb state and an even one in ARM state.
inline word read_firmware_word(std::uint32_t address) { return *reinterpret_cast<const volatile word*>(address); }
inline word enter_address(std::uint32_t address) { return reinterpret_cast<word (*)()>(address)(); }

}  // namespace fw

#undef FW_DOOR_CALLER_STATE
