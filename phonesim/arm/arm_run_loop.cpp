// A call into an image, run until it returns, with the firmware answering every service and routine on the way
// and a limit for code that does not return.
#include "phonesim/arm/arm_cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <utility>

#include "phonesim/arm/arm_cpu_shared.h"

namespace phonesim::arm {

void ArmCpu::stop(Stop why, std::string what, std::optional<Debugging::Halt> fault_as) {
  // The first reason counts: the processor may go on a step before it stops.
  if (stop_ == Stop::none) {
    stop_ = why;
    stop_what_ = std::move(what);
    fault_halt_ = fault_as;
  }
  uc_emu_stop(uc_);
}

void ArmCpu::answer_inside(Stop kind, Address resume) {
  answering_ = kind;
  try {
    const std::uint32_t result = kind == Stop::software_interrupt ? firmware_.software_interrupt(stop_number_)
                                                                  : firmware_.firmware_code(stop_address_);
    answering_ = Stop::none;
    set_reg(UC_ARM_REG_R0, result);
  } catch (...) {
    // Never through the emulator's C frames: the run loop throws it again.
    answering_ = Stop::none;
    thrown_ = std::current_exception();
    return stop(Stop::thrown);
  }
  // Where the debugger wants the processor, or the time is up, the image goes on from the run loop. A stop asked
  // for while the hook moves the processor would be forgotten: unicorn goes on after a moved pc.
  if (step_pending_ || overtime_) {
    resume_ = resume;
    return stop(Stop::answered);
  }
  if (kind == Stop::firmware_code) set_reg(UC_ARM_REG_PC, resume);
}

void ArmCpu::watch_time() {
  std::unique_lock lock(watch_lock_);
  while (!closing_) {
    // A quarter of the limit between looks, so that the limit fires within 1.25 times its length.
    const long long pause_ms = std::clamp(time_limit_ms_.load() / 4, 1LL, 100LL);
    if (watch_wake_.wait_for(lock, std::chrono::milliseconds(pause_ms), [this] { return closing_; })) return;
    const long long deadline = deadline_ns_;
    if (deadline != 0 && steady_ns() > deadline) {
      overtime_ = true;
      // Again at every look: a stop asked for between two runs of the emulator is forgotten by the next.
      uc_emu_stop(uc_);
    }
  }
}

void ArmCpu::start_clock() {
  overtime_ = false;
  deadline_ns_ = steady_ns() + time_limit_ms_ * 1'000'000;
}

std::uint32_t ArmCpu::call(Address procedure, std::span<const std::uint32_t> arguments) {
  // Never a start of the emulator inside its own hook: the service must be one that runs image code.
  if (answering_ == Stop::software_interrupt) throw Fault{calls_back_inside(stop_number_, 0)};
  if (answering_ == Stop::firmware_code) throw Fault{calls_back_inside(0, stop_address_)};
  if (depth_ == kMaxDepth) throw Fault{kNestedTooDeep};
  // The interrupted level's registers come back however this call ends.
  struct Level {
    ArmCpu& cpu;
    explicit Level(ArmCpu& c) : cpu(c) {
      if (cpu.depth_ > 0) uc_context_save(cpu.uc_, cpu.saved_[cpu.depth_]);
      ++cpu.depth_;
      if (cpu.watcher_) cpu.watcher_->call_began(cpu.depth_);
    }
    ~Level() {
      if (cpu.watcher_) cpu.watcher_->call_ended(cpu.depth_);
      if (cpu.depth_ == 1) cpu.deadline_ns_ = 0;
      --cpu.depth_;
      if (cpu.depth_ > 0) uc_context_restore(cpu.uc_, cpu.saved_[cpu.depth_]);
    }
  } level(*this);
  if (depth_ == 1) start_clock();

  const Address sp = push_arguments(depth_ - 1, arguments);
  // The state register first: the stack pointer is the one of its mode. What the last call left in the flags goes.
  int ids[] = {UC_ARM_REG_CPSR, UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_SP,
               UC_ARM_REG_LR};
  std::uint32_t values[] = {kFirmwareCpsr, 0, 0, 0, 0, sp, stacks_base_};
  std::copy_n(arguments.begin(), std::min<std::size_t>(arguments.size(), 4), values + 1);
  void* pointers[std::size(ids)];
  for (std::size_t i = 0; i < std::size(ids); ++i) pointers[i] = &values[i];
  uc_reg_write_batch(uc_, ids, pointers, static_cast<int>(std::size(ids)));
  return run_until_return(procedure);
}

std::uint32_t ArmCpu::run_until_return(Address pc) {
  bool stepping = false;
  if (std::exchange(step_pending_, false) && debugging_) {
    // A step asked for in the firmware ends where the image's code begins (pc's bit 0 sets the Thumb state).
    set_reg(UC_ARM_REG_PC, pc);
    stepping = halt(Debugging::Halt::step);
    pc = reg(UC_ARM_REG_PC) | ((reg(UC_ARM_REG_CPSR) & kThumbBit) ? 1 : 0);
  }
  for (;;) {
    stop_ = Stop::none;
    // A step watches every instruction while it lasts only: the count of uc_emu_start would leave its
    // hook on every instruction for the rest of the run.
    uc_hook step_hook = 0;
    // Copied: a service answered within the step may add code, and the list with it.
    const Code* in = stepping ? code_at(pc & ~1u) : nullptr;
    const std::optional<std::pair<Address, Address>> stepped =
        in ? std::optional(std::make_pair(in->begin, in->end)) : std::nullopt;
    if (stepping) {
      step_seen_ = 0;
      uc_hook_add(uc_, &step_hook, UC_HOOK_CODE, reinterpret_cast<void*>(&ArmCpu::on_step), this, 1, 0);
      // Code translated before the hook came would run past it. A step ends in the code it began in, or
      // leaves it for the firmware, whose addresses stop the processor anyway.
      if (stepped) forget_code(stepped->first, stepped->second - stepped->first);
    }
    // A step stops at every service, as it stops at every instruction.
    answer_inside_ = !stepping;
    const uc_err error = overtime_ ? UC_ERR_OK : uc_emu_start(uc_, pc, kEnd, 0, 0);
    if (!refused_stores_.empty()) undo_refused_stores();
    if (stop_ == Stop::thrown) std::rethrow_exception(std::exchange(thrown_, nullptr));
    // Stopped by unicorn at the end address, before the block hook saw it.
    if (stop_ == Stop::none && error == UC_ERR_OK && reg(UC_ARM_REG_PC) == kEnd)
      stop(Stop::fault, undeclared_jump(kEnd, thumb()), Debugging::Halt::bad_access);
    if (overtime_) stop(Stop::fault, "does not return (endless loop?)");
    if (step_hook) {
      uc_hook_del(uc_, step_hook);
      if (stepped) forget_code(stepped->first, stepped->second - stepped->first);
    }
    if (stop_ == Stop::fault || error == UC_ERR_INSN_INVALID) {
      const std::string what = stop_ == Stop::fault ? stop_what_ : refused_instruction(reg(UC_ARM_REG_PC), thumb());
      const auto seen_as = stop_ == Stop::fault ? fault_halt_ : Debugging::Halt::bad_instruction;
      // The person sees the faulting instruction before the call unwinds.
      if (debugging_ && seen_as) halt(*seen_as);
      throw Fault{what};
    }
    if (error != UC_ERR_OK) throw Fault{std::string("processor stopped: ") + uc_strerror(error)};
    const bool thumb = reg(UC_ARM_REG_CPSR) & kThumbBit;
    switch (stop_) {
      case Stop::software_interrupt: {
        const unsigned number = stop_number_;
        const Address resume = reg(UC_ARM_REG_PC) | (thumb ? 1 : 0);
        set_reg(UC_ARM_REG_R0, firmware_.software_interrupt(number));
        pc = resume;
        break;
      }
      case Stop::firmware_code: {
        if (stop_address_ == stacks_base_) {
          // The call returns into the firmware: a step or a breakpoint there (the debugger's `finish`) stops at the
          // return address first, and a step from it is the next instruction an image runs.
          const bool wanted = stepping || (breakpoints_.count(stacks_base_) && resume_over_ != stacks_base_);
          if (debugging_ && wanted) {
            set_reg(UC_ARM_REG_PC, stacks_base_);
            if (halt(stepping ? Debugging::Halt::step : Debugging::Halt::breakpoint)) step_pending_ = true;
            resume_over_.reset();
          }
          return reg(UC_ARM_REG_R0);
        }
        const Address back = reg(UC_ARM_REG_LR);
        set_reg(UC_ARM_REG_R0, firmware_.firmware_code(stop_address_));
        pc = back;
        break;
      }
      case Stop::answered:
        pc = resume_;
        break;
      case Stop::none:
        // A single instruction ran.
        if (!stepping) throw Fault{"processor stopped at " + hex(reg(UC_ARM_REG_PC), 8)};
        halt_ = Debugging::Halt::step;
        [[fallthrough]];
      case Stop::debug:
        // An interrupt stops the processor as a block begins, before the block runs, but its pc may still name an
        // earlier instruction (where the last hook ran): the halt stands where that block begins.
        if (halt_ == Debugging::Halt::interrupt)
          set_reg(UC_ARM_REG_PC, last_block_.begin | ((reg(UC_ARM_REG_CPSR) & kThumbBit) ? 1 : 0));
        uncount_unrun();
        stepping = halt(halt_);
        pc = reg(UC_ARM_REG_PC) | ((reg(UC_ARM_REG_CPSR) & kThumbBit) ? 1 : 0);
        continue;
      default:
        throw Fault{"processor stopped at " + hex(reg(UC_ARM_REG_PC), 8)};
    }
    // A step over a service call or a firmware routine ends where the image goes on, as does one asked for inside
    // the service (at a library event).
    if (std::exchange(step_pending_, false)) stepping = true;
    if (stepping && debugging_) {
      stepping = halt(Debugging::Halt::step);
      pc = reg(UC_ARM_REG_PC) | ((reg(UC_ARM_REG_CPSR) & kThumbBit) ? 1 : 0);
    }
  }
}

}  // namespace phonesim::arm
