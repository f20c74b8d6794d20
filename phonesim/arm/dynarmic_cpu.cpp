// The recompiler's setup, a call into an image run until it returns, and the firmware's answers on the way.
#include "phonesim/arm/dynarmic_cpu.h"

#include <algorithm>
#include <new>
#include <utility>

#include "phonesim/core/hex.h"

namespace phonesim::arm {

namespace {

// The exception number unicorn's ARM926 reports for a BKPT: the fault reads the same on both engines.
constexpr int kBreakpointException = 7;

}  // namespace

DynarmicCpu::DynarmicCpu(FirmwareCallHandler& firmware, Address stacks_base) : PhoneCpu(firmware, stacks_base) {
  if (!page_table_) throw std::bad_alloc();
  Dynarmic::A32::UserConfig config;
  config.callbacks = this;
  config.arch_version = Dynarmic::A32::ArchVersion::v5TE;
  // Exclusive loads and stores are refused before they are translated; the monitor is there should one slip by.
  config.global_monitor = &monitor_;
  config.page_table = page_table_.get();
  // An access that straddles two pages goes through the callbacks: the next page may be a stack's guard.
  config.detect_misaligned_access_via_page_table = 16 | 32 | 64;
  config.only_detect_misalignment_via_page_table_on_page_boundary = true;
  // A bad access stops the image at its instruction, not at the end of the block.
  config.check_halt_on_memory_access = true;
  config.define_unpredictable_behaviour = true;
  config.always_little_endian = true;
  config.code_cache_size = 32u << 20;
  // Coprocessor instructions are refused at translation (as_arm926); an empty slot would abort the process.
  for (unsigned number = 0; number < config.coprocessors.size(); ++number)
    config.coprocessors[number] =
        refusing_coprocessor(number, [this] { stop(Stop::fault, "undefined instruction (coprocessor)"); });
  jit_ = std::make_unique<Dynarmic::A32::Jit>(config);
  // The first page of the stacks' region is where every call returns to; each stack has an unmapped guard below.
  map(stacks_base_, kPageSize, Use::read_and_run);
  for (int level = 0; level < kMaxDepth; ++level) map(stack_top(level) - kStackSize, kStackSize, Use::data);
  jit_->SetCpsr(kFirmwareCpsr);
}

DynarmicCpu::~DynarmicCpu() = default;

void DynarmicCpu::stop(Stop why, std::string what) {
  if (stop_ == Stop::none) {
    stop_ = why;
    stop_what_ = std::move(what);
  }
  jit_->HaltExecution();
}

std::uint32_t DynarmicCpu::argument(unsigned i) const {
  const auto& regs = jit_->Regs();
  return i < 4 ? regs[i] : stack_word(regs[13] + 4 * (i - 4));
}

void DynarmicCpu::arguments(std::uint32_t* into, unsigned count) const {
  const auto& regs = jit_->Regs();
  std::copy_n(regs.begin(), std::min(count, 4u), into);
  if (count > 4) stack_words(regs[13], into + 4, count - 4);
}

std::uint32_t DynarmicCpu::call(Address procedure, std::span<const std::uint32_t> arguments) {
  // The recompiler cannot run inside its own callback: the service must be one that runs image code.
  if (answering_ == Stop::software_interrupt) throw Fault{calls_back_inside(stop_number_, 0)};
  if (answering_ == Stop::firmware_code) throw Fault{calls_back_inside(0, stop_address_)};
  if (depth_ == kMaxDepth) throw Fault{kNestedTooDeep};
  // The interrupted level's registers come back however this call ends.
  struct Nesting {
    DynarmicCpu& cpu;
    explicit Nesting(DynarmicCpu& c) : cpu(c) {
      if (cpu.depth_ > 0) cpu.saved_[cpu.depth_] = {cpu.jit_->SaveContext(), cpu.running_};
      ++cpu.depth_;
    }
    ~Nesting() {
      --cpu.depth_;
      if (cpu.depth_ == 0) return;
      cpu.jit_->LoadContext(cpu.saved_[cpu.depth_].context);
      cpu.running_ = cpu.saved_[cpu.depth_].running;
    }
  } nesting(*this);
  if (depth_ == 1) deadline_ns_ = steady_ns() + time_limit_ms_ * 1'000'000;

  auto& regs = jit_->Regs();
  std::copy_n(arguments.begin(), std::min<std::size_t>(arguments.size(), 4), regs.begin());
  for (std::size_t i = arguments.size(); i < 4; ++i) regs[i] = 0;
  regs[13] = push_arguments(depth_ - 1, arguments);
  regs[14] = stacks_base_;
  regs[15] = procedure & ~1u;
  // What the last call left in the flags goes.
  jit_->SetCpsr(kFirmwareCpsr | ((procedure & 1) ? kThumbBit : 0));
  return run_until_return();
}

std::uint32_t DynarmicCpu::run_until_return() {
  for (;;) {
    stop_ = Stop::none;
    const Code* code = code_at(jit_->Regs()[15]);
    running_ = code && code->live ? static_cast<std::size_t>(code - code_.data()) : code_.size();
    jit_->Run();
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
    switch (stop_) {
      case Stop::returned: return jit_->Regs()[0];
      case Stop::fault: throw Fault{stop_what_};
      case Stop::software_interrupt: {
        const std::uint32_t result = firmware_.software_interrupt(stop_number_);
        jit_->Regs()[0] = result;
        break;
      }
      case Stop::firmware_code: {
        const Address link = jit_->Regs()[14];
        const std::uint32_t result = firmware_.firmware_code(stop_address_);
        jit_->Regs()[0] = result;
        return_to(link);
        break;
      }
      case Stop::none: break;  // a slice ran out, or translations went
    }
    if (steady_ns() > deadline_ns_) throw Fault{"does not return (endless loop?)"};
  }
}

void DynarmicCpu::return_to(Address link) {
  jit_->Regs()[15] = link & ~1u;
  jit_->SetCpsr((jit_->Cpsr() & ~kThumbBit) | ((link & 1) ? kThumbBit : 0));
}

void DynarmicCpu::answer_inside(Stop kind) {
  const Address link = jit_->Regs()[14];
  answering_ = kind;
  try {
    const std::uint32_t result = kind == Stop::software_interrupt ? firmware_.software_interrupt(stop_number_)
                                                                  : firmware_.firmware_code(stop_address_);
    answering_ = Stop::none;
    jit_->Regs()[0] = result;
  } catch (...) {
    // Never through the recompiler's frames: the run loop throws it again.
    answering_ = Stop::none;
    thrown_ = std::current_exception();
    return jit_->HaltExecution();
  }
  if (kind == Stop::firmware_code) return_to(link);
  // A loop that asks the firmware without end runs out of a slice's ticks late: the clock is read every so many
  // answers (a clock read every answer was 6 % of a day).
  if (++answers_ % kAnswersPerClockRead == 0 && steady_ns() > deadline_ns_)
    stop(Stop::fault, "does not return (endless loop?)");
}

void DynarmicCpu::CallSVC(std::uint32_t swi) {
  const bool in_thumb = thumb();
  if (swi == (in_thumb ? 0xFFu : 0xFFFFFFu) && refused(in_thumb)) return stop(Stop::fault, refused_instruction(jit_->Regs()[15] - (in_thumb ? 2 : 4), in_thumb));
  stop_number_ = swi;
  // The processor stands after the instruction: the image goes on there.
  if (stop_ == Stop::none && !firmware_.runs_image_code(swi)) return answer_inside(Stop::software_interrupt);
  stop(Stop::software_interrupt);
}

void DynarmicCpu::jumped_to(Address pc) {
  // The failed fetch was counted as an instruction of the code that jumped; unicorn counts none there.
  if (running_ < code_.size()) --code_[running_].instructions;
  if (pc == stacks_base_) return stop(Stop::returned);
  if (const auto firmware = firmware_code_.find(pc); firmware != firmware_code_.end()) {
    stop_address_ = pc;
    if (firmware->second && stop_ == Stop::none) return answer_inside(Stop::firmware_code);
    return stop(Stop::firmware_code);
  }
  if (const Code* code = code_at(pc); code && !code->live)
    return stop(Stop::fault, "instruction of a freed image at " + hex(pc, 8));
  stop(Stop::fault, undeclared_jump(pc, thumb()));
}

void DynarmicCpu::ExceptionRaised(Dynarmic::A32::VAddr pc, Dynarmic::A32::Exception exception) {
  using Dynarmic::A32::Exception;
  switch (exception) {
    case Exception::NoExecuteFault: return jumped_to(pc);
    case Exception::Breakpoint:
      return stop(Stop::fault,
                  "processor exception " + std::to_string(kBreakpointException) + " at " + hex(pc, 8));
    default:
      // The recompiler refuses some words as it decodes them, before their condition is looked at; an ARM word
      // whose condition fails is skipped by the ARM926 whatever it holds. The processor already stands after it.
      if (!thumb() && !arm_condition_passes(pc)) return;
      return stop(Stop::fault, refused_instruction(pc, thumb()));
  }
}

bool DynarmicCpu::arm_condition_passes(Address at) const {
  std::uint32_t word = 0;
  if (const std::uint8_t* bytes = host(at, 4)) std::memcpy(&word, bytes, 4);
  const std::uint32_t flags = jit_->Cpsr() >> 28;
  const bool n = flags & 8, z = flags & 4, c = flags & 2, v = flags & 1;
  const unsigned condition = word >> 28;
  bool passes = true;
  switch (condition >> 1) {
    case 0: passes = z; break;
    case 1: passes = c; break;
    case 2: passes = n; break;
    case 3: passes = v; break;
    case 4: passes = c && !z; break;
    case 5: passes = n == v; break;
    case 6: passes = !z && n == v; break;
    default: return true;  // always, and the unconditional space
  }
  return (condition & 1) ? !passes : passes;
}

void DynarmicCpu::InterpreterFallback(Dynarmic::A32::VAddr pc, std::size_t) {
  stop(Stop::fault, refused_instruction(pc, thumb()));
}

void DynarmicCpu::AddTicks(std::uint64_t ticks) {
  if (running_ < code_.size()) code_[running_].instructions += ticks;
}

}  // namespace phonesim::arm
