// Which code each block the processor runs belongs to, and the instructions each image has run.
#include "phonesim/arm/arm_cpu.h"

#include <unicorn/unicorn.h>

#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

namespace {

// How often a debugger is asked whether it wants the processor: a block is a few instructions, so a few
// microseconds.
constexpr unsigned kBlocksPerDebuggerPoll = 256;

}  // namespace

void ArmCpu::forget_translations(Address begin, Address end) {
  uc_ctl_remove_cache(uc_, begin, end);
  forget_block_states();
}

void ArmCpu::on_block(uc_struct*, std::uint64_t address, std::uint32_t size, void* data) {
  auto& self = *static_cast<ArmCpu*>(data);
  const auto at = static_cast<Address>(address);
  // Most blocks lie in the code the last one lay in, which holds no firmware address: no lookup for them.
  Code* code = nullptr;
  if (self.last_code_ < self.code_.size()) {
    Code& last = self.code_[self.last_code_];
    if (at >= last.begin && at < last.end && last.live && !last.holds_firmware_code) code = &last;
  }
  if (!code) {
    if (const auto firmware = self.firmware_code_.find(at); firmware != self.firmware_code_.end()) {
      self.stop_address_ = at;
      // A breakpoint on the routine stops there, as the debugger expects.
      if (firmware->second && self.answer_inside_ && self.stop_ == Stop::none && !self.breakpoints_.count(at))
        return self.answer_inside(Stop::firmware_code, self.reg(UC_ARM_REG_LR));
      return self.stop(Stop::firmware_code);
    }
    code = self.code_at(at);
  }
  if (!code) return self.stop(Stop::fault, self.undeclared_jump(at, self.thumb()), Debugging::Halt::bad_access);
  if (!code->live)
    return self.stop(Stop::fault, "instruction of a freed image at " + hex(at, 8), Debugging::Halt::bad_access);
  BlockState& state = self.block_states_[(at >> 1) & (kBlockStates - 1)];
  if (state.begin != at) {
    std::uint32_t cpsr = 0;
    uc_reg_read(self.uc_, UC_ARM_REG_CPSR, &cpsr);
    state = {at, (cpsr & kThumbBit) != 0};
  }
  const bool thumb = state.thumb;
  code->instructions += size / (thumb ? 2 : 4);
  self.last_block_ = {static_cast<std::size_t>(code - self.code_.data()), at, at + size};
  if (self.watcher_) self.watcher_->block(static_cast<int>(self.last_block_.code), at, size, thumb);
  if (self.debugging_ && ++self.blocks_since_debugger_ == kBlocksPerDebuggerPoll) {
    self.blocks_since_debugger_ = 0;
    if (self.debugging_->interrupted()) {
      self.halt_ = Debugging::Halt::interrupt;
      self.stop(Stop::debug);
    }
  }
}

void ArmCpu::uncount_unrun() {
  const Address pc = reg(UC_ARM_REG_PC);
  if (pc < last_block_.begin || pc >= last_block_.end) return;
  const bool thumb = reg(UC_ARM_REG_CPSR) & kThumbBit;
  code_[last_block_.code].instructions -= (last_block_.end - pc) / (thumb ? 2 : 4);
  if (watcher_) watcher_->unrun(static_cast<int>(last_block_.code), pc, last_block_.end, thumb);
}

}  // namespace phonesim::arm
