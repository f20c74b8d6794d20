// What unicorn reports of an image's misdeeds, told in the words of its fault: a bad access, an undefined
// instruction, a jump nowhere.
#include "phonesim/arm/arm_cpu.h"

#include <unicorn/unicorn.h>

#include <cstring>

#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

namespace {

// Exception numbers the processor model reports to the interrupt hook.
constexpr std::uint32_t kUndefinedInstruction = 1;
constexpr std::uint32_t kSoftwareInterrupt = 2;

}  // namespace

void ArmCpu::on_interrupt(uc_struct*, std::uint32_t number, void* data) {
  auto& self = *static_cast<ArmCpu*>(data);
  const std::uint32_t pc = self.reg(UC_ARM_REG_PC);
  if (number == kSoftwareInterrupt) {
    // The interrupt's number is in the instruction just run: 24 bits in ARM code, 8 in Thumb code.
    const bool thumb = self.reg(UC_ARM_REG_CPSR) & kThumbBit;
    const std::uint8_t* insn = self.host(pc - (thumb ? 2 : 4), thumb ? 2 : 4);
    if (!insn) return self.stop(Stop::fault, "software interrupt outside the image", Debugging::Halt::bad_access);
    std::uint32_t word = 0;
    std::memcpy(&word, insn, thumb ? 2 : 4);
    self.stop_number_ = thumb ? (word & 0xFF) : (word & 0xFFFFFF);
    // The processor stands after the instruction: the image goes on there.
    if (self.answer_inside_ && self.stop_ == Stop::none && !self.firmware_.runs_image_code(self.stop_number_))
      return self.answer_inside(Stop::software_interrupt, pc | (thumb ? 1 : 0));
    return self.stop(Stop::software_interrupt);
  }
  if (number == kUndefinedInstruction)
    return self.stop(Stop::fault, self.refused_instruction(pc, self.thumb()), Debugging::Halt::bad_instruction);
  self.stop(Stop::fault, "processor exception " + std::to_string(number) + " at " + hex(pc, 8),
            Debugging::Halt::bad_instruction);
}

bool ArmCpu::on_bad_access(uc_struct*, int type, std::uint64_t address, int, std::int64_t, void* data) {
  auto& self = *static_cast<ArmCpu*>(data);
  const auto at = static_cast<Address>(address);
  const bool in_guard = self.in_stacks_region(at) && !self.mapped(at);
  if (in_guard && type != UC_MEM_FETCH_UNMAPPED) {
    self.stop(Stop::fault, "stack overflow", Debugging::Halt::bad_access);
  } else if (type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT) {
    self.stop(Stop::fault, self.undeclared_jump(at, self.thumb()), Debugging::Halt::bad_access);
  } else {
    const bool write = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT;
    self.stop(Stop::fault, self.bad_data_access(at, write), Debugging::Halt::bad_access);
  }
  return false;
}

}  // namespace phonesim::arm
