// The memory check's hook: every load and store of image code outside the stacks, passed at once where it touches
// the image's own block, and otherwise asked of the check; a store it refuses never lands.
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstring>

#include "phonesim/arm/arm_cpu.h"
#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

void ArmCpu::check_accesses(AccessCheck& check) {
  access_check_ = &check;
  // Everywhere but the stacks, which are the running code's own: most loads and stores go there, and unicorn then
  // calls no hook at all for them.
  const std::pair<Address, Address> watched[] = {{0, stacks_base_ + kPageSize - 1}, {stack_top(0), ~Address{0}}};
  for (const auto& [begin, end] : watched) {
    uc_hook hook;
    arm::check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                           reinterpret_cast<void*>(&ArmCpu::on_access), this, begin, end),
               "the memory check's hook");
  }
}

void ArmCpu::on_access(uc_struct*, int type, std::uint64_t address, int size, std::int64_t, void* data) {
  auto& self = *static_cast<ArmCpu*>(data);
  const auto at = static_cast<Address>(address);
  const auto bytes = static_cast<std::uint32_t>(size);
  // Most of the rest are to the image's own block: no lookup for them.
  if (self.last_block_.code >= self.code_.size()) return;
  const Code& code = self.code_[self.last_block_.code];
  if (at >= code.begin && std::uint64_t{at} + bytes <= code.end) return;
  const bool write = type == UC_MEM_WRITE;
  // A store to the firmware's own pages faults as it does without the check.
  if (write && !self.images_may_write(at, bytes)) return;
  std::string why = self.access_check_->bad_access(static_cast<int>(self.last_block_.code), self.reg(UC_ARM_REG_PC),
                                                   at, bytes, write);
  if (why.empty()) return;
  if (write) self.refuse_store(at, bytes);
  self.stop(Stop::fault, std::move(why), Debugging::Halt::bad_access);
}

void ArmCpu::refuse_store(Address at, std::uint32_t size) {
  // The hook runs before the store, which the processor makes all the same.
  RefusedStore refused{at, std::min<std::uint32_t>(size, sizeof refused.before), 0};
  if (const std::uint8_t* host = this->host(at, refused.size)) std::memcpy(&refused.before, host, refused.size);
  refused_stores_.push_back(refused);
}

void ArmCpu::undo_refused_stores() {
  for (auto it = refused_stores_.rbegin(); it != refused_stores_.rend(); ++it)
    if (std::uint8_t* host = this->host(it->at, it->size)) std::memcpy(host, &it->before, it->size);
  refused_stores_.clear();
}

}  // namespace phonesim::arm
