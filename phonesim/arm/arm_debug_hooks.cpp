// The debugger's hold on the processor: halts, single steps and breakpoints.
#include "phonesim/arm/arm_cpu.h"

#include <unicorn/unicorn.h>

#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

bool ArmCpu::halt(Debugging::Halt why) {
  if (!debugging_) return false;
  const bool step = debugging_->halted(why);
  start_clock();
  // The instruction the processor stands on runs once without stopping again, if a breakpoint stands there.
  const Address at = reg(UC_ARM_REG_PC);
  resume_over_.reset();
  if (breakpoints_.count(at)) resume_over_ = at;
  return step && debugging_;
}

void ArmCpu::on_step(uc_struct*, std::uint64_t, std::uint32_t, void* data) {
  auto& self = *static_cast<ArmCpu*>(data);
  // The first instruction seen is the one stepped; the processor halts before the next.
  if (++self.step_seen_ < 2) return;
  self.halt_ = Debugging::Halt::step;
  self.stop(Stop::debug);
}

void ArmCpu::on_breakpoint(uc_struct*, std::uint64_t address, std::uint32_t, void* data) {
  auto& self = *static_cast<ArmCpu*>(data);
  const auto at = static_cast<Address>(address);
  if (self.resume_over_ == at) {
    self.resume_over_.reset();
    return;
  }
  if (!self.debugging_ || !self.breakpoints_.count(at)) return;
  self.halt_ = Debugging::Halt::breakpoint;
  self.stop(Stop::debug);
}

bool ArmCpu::add_breakpoint(Address address) {
  // Anywhere the processor may fetch from: the debugger also breaks on the firmware's return addresses.
  if (!mapped(address)) return false;
  if (breakpoints_.count(address)) return true;
  uc_hook hook;
  if (uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&ArmCpu::on_breakpoint), this, address,
                  address) != UC_ERR_OK)
    return false;
  breakpoints_[address] = hook;
  // Code already translated would run past the new hook.
  forget_code(address, 4);
  return true;
}

bool ArmCpu::remove_breakpoint(Address address) {
  auto it = breakpoints_.find(address);
  if (it == breakpoints_.end()) return false;
  uc_hook_del(uc_, it->second);
  breakpoints_.erase(it);
  forget_code(address, 4);
  return true;
}

void ArmCpu::forget_code(Address address, std::uint32_t size) {
  uc_ctl_remove_cache(uc_, std::uint64_t{address}, std::uint64_t{address} + size);
  forget_block_states();
}

void ArmCpu::remove_breakpoints() {
  while (!breakpoints_.empty()) remove_breakpoint(breakpoints_.begin()->first);
}

}  // namespace phonesim::arm
