// The processor's setup and teardown, its stacks, and the registers the firmware reads and writes.
#include "phonesim/arm/arm_cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>

#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

ArmCpu::ArmCpu(FirmwareCallHandler& firmware, Address stacks_base) : PhoneCpu(firmware, stacks_base) {
  check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_), "the ARM emulator");
  check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_926), "the ARM926 model");
  // The first page of the stacks' region is where every call returns to; each stack has an unmapped guard below.
  map(stacks_base_, kPageSize, Use::read_and_run);
  // The return address ends a call: the processor stops there.
  add_firmware_code(stacks_base_, true);
  for (int level = 0; level < kMaxDepth; ++level) map(stack_top(level) - kStackSize, kStackSize, Use::data);
  for (auto& context : saved_) check(uc_context_alloc(uc_, &context), "a processor context");
  // From the reset's supervisor mode to the images' own, once: no write of the state register leaves user mode.
  set_reg(UC_ARM_REG_CPSR, kFirmwareCpsr);
  // The end address is given once, not rebuilt by every start of the emulator (one after every service).
  std::uint64_t exits[] = {kEnd};
  check(uc_ctl_exits_enable(uc_), "the emulator's exits");
  check(uc_ctl_set_exits(uc_, exits, 1), "the emulator's exits");
  uc_hook hook;
  check(uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&ArmCpu::on_block), this, 1, 0),
        "the block hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&ArmCpu::on_interrupt), this, 1, 0),
        "the interrupt hook");
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&ArmCpu::on_bad_access), this, 1, 0),
        "the memory hook");
  watchdog_ = std::thread([this] { watch_time(); });
}

ArmCpu::~ArmCpu() {
  {
    std::lock_guard lock(watch_lock_);
    closing_ = true;
  }
  watch_wake_.notify_one();
  watchdog_.join();
  for (auto* context : saved_)
    if (context) uc_context_free(context);
  uc_close(uc_);
}

std::uint32_t ArmCpu::reg(int id) const {
  std::uint32_t value = 0;
  uc_reg_read(uc_, id, &value);
  return value;
}

void ArmCpu::set_reg(int id, std::uint32_t value) { uc_reg_write(uc_, id, &value); }

bool ArmCpu::thumb() const { return reg(UC_ARM_REG_CPSR) & kThumbBit; }

std::uint32_t ArmCpu::argument(unsigned i) const {
  if (i < 4) return reg(UC_ARM_REG_R0 + static_cast<int>(i));
  return stack_word(reg(UC_ARM_REG_SP) + 4 * (i - 4));
}

void ArmCpu::arguments(std::uint32_t* into, unsigned count) const {
  int ids[5] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_SP};
  std::uint32_t sp = 0;
  void* values[5] = {&into[0], &into[1], &into[2], &into[3], &sp};
  // The stack pointer, last in the batch, only where words lie on the stack.
  uc_reg_read_batch(uc_, ids, values, count > 4 ? 5 : static_cast<int>(count));
  if (count > 4) stack_words(sp, into + 4, count - 4);
}

namespace {

int core_register_id(int number) {
  constexpr int ids[] = {UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3, UC_ARM_REG_R4,  UC_ARM_REG_R5,
                         UC_ARM_REG_R6,  UC_ARM_REG_R7,  UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                         UC_ARM_REG_R12, UC_ARM_REG_SP,  UC_ARM_REG_LR,  UC_ARM_REG_PC, UC_ARM_REG_CPSR};
  return number >= 0 && number < static_cast<int>(std::size(ids)) ? ids[number] : -1;
}

}  // namespace

std::uint32_t ArmCpu::core_register(int number) const {
  const int id = core_register_id(number);
  return id < 0 ? 0 : reg(id);
}

void ArmCpu::set_core_register(int number, std::uint32_t value) {
  if (const int id = core_register_id(number); id >= 0) set_reg(id, value);
  // The debugger may switch between ARM and Thumb code.
  forget_block_states();
}

}  // namespace phonesim::arm
