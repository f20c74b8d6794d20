#include "phonesim/arm/arm_cpu.h"

#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace phonesim::arm {

namespace {

constexpr std::uint32_t kThumbBit = 1u << 5;  // in the CPSR
// Every call into an image starts in user mode, ARM state, interrupts enabled, flags clear. In user mode an image
// can change none of the processor's setup: not its mode, not the interrupt masks, not the system control register
// (an MCR to the control coprocessor is an undefined instruction there), so none of it reaches the next image. The
// door to the firmware is the software interrupt, which user mode has.
constexpr std::uint32_t kFirmwareCpsr = 0x10;
// Exception numbers the processor model reports to the interrupt hook.
constexpr std::uint32_t kUndefinedInstruction = 1;
constexpr std::uint32_t kSoftwareInterrupt = 2;
// Never reached: every stop comes from a hook.
constexpr std::uint64_t kNoEnd = 0xFFFFFFFFu;
// How often a debugger is asked whether it wants the processor: a block is a few instructions, so a few
// microseconds.
constexpr unsigned kBlocksPerDebuggerPoll = 256;

long long steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
  return text;
}

void check(uc_err error, const char* what) {
  if (error != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
}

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

ArmCpu::ArmCpu(Firmware& firmware, Address stacks_base) : firmware_(firmware), stacks_base_(stacks_base) {
  check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_), "the ARM emulator");
  check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_926), "the ARM926 model");
  // The first page of the stacks' region is where every call returns to; each stack has an unmapped guard below.
  map(stacks_base_, kPageSize);
  add_firmware_code(stacks_base_);
  for (int level = 0; level < kMaxDepth; ++level) map(stack_top(level) - kStackSize, kStackSize);
  for (auto& context : saved_) check(uc_context_alloc(uc_, &context), "a processor context");
  // From the reset's supervisor mode to the images' own, once: no write of the state register leaves user mode.
  set_reg(UC_ARM_REG_CPSR, kFirmwareCpsr);
  // The end address is given once, not rebuilt by every start of the emulator (one after every service).
  std::uint64_t exits[] = {kNoEnd};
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
  for (const Mapping& m : mappings_) munmap(m.host, m.size);
}

Address ArmCpu::stack_top(int level) const {
  // The outermost call's stack is the highest: a deeper call that runs past its guard lands in a stack unused then.
  const int from_bottom = kMaxDepth - 1 - level;
  return stacks_base_ + kPageSize + static_cast<Address>(from_bottom + 1) * (kGuardSize + kStackSize);
}

std::uint8_t* ArmCpu::map(Address base, std::uint32_t size) {
  size = (size + kPageSize - 1) & ~(kPageSize - 1);
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("no host memory for the phone");
  const uc_err error = uc_mem_map_ptr(uc_, base, size, UC_PROT_ALL, memory);
  if (error != UC_ERR_OK) {
    munmap(memory, size);
    check(error, "mapping the phone's memory");
  }
  auto* host = static_cast<std::uint8_t*>(memory);
  const Mapping mapping{base, size, host};
  mappings_.insert(std::upper_bound(mappings_.begin(), mappings_.end(), base,
                                    [](Address a, const Mapping& m) { return a < m.base; }),
                   mapping);
  return host;
}

std::uint8_t* ArmCpu::host(Address address, std::uint32_t size) const {
  // Services read the same mapping again and again (the heap, a stack).
  if (last_mapping_ < mappings_.size()) {
    const Mapping& last = mappings_[last_mapping_];
    if (address >= last.base && std::uint64_t{address} - last.base + size <= last.size)
      return last.host + (address - last.base);
  }
  auto it = std::upper_bound(mappings_.begin(), mappings_.end(), address,
                             [](Address a, const Mapping& m) { return a < m.base; });
  if (it == mappings_.begin()) return nullptr;
  --it;
  const std::uint64_t offset = address - it->base;
  if (offset + size > it->size) return nullptr;
  last_mapping_ = static_cast<std::size_t>(it - mappings_.begin());
  return it->host + offset;
}

Address ArmCpu::address_of(const void* bytes) const {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  for (const Mapping& m : mappings_)
    if (at >= m.host && at < m.host + m.size) return m.base + static_cast<Address>(at - m.host);
  return 0;
}

void ArmCpu::add_firmware_code(Address address) {
  address &= ~1u;
  // A routine's page holds zeros, harmless in either instruction set, should the processor decode one before
  // it stops.
  if (!mapped(address)) map(address & ~(kPageSize - 1), kPageSize);
  firmware_code_.insert(address);
  for (Code& code : code_)
    if (address >= code.begin && address < code.end) code.holds_firmware_code = true;
}

int ArmCpu::add_code(Address begin, Address end) {
  // Memory that held other code before: the processor must not run what it translated of that.
  uc_ctl_remove_cache(uc_, begin, end);
  forget_block_states();
  Code code{begin, end, true};
  for (Address firmware : firmware_code_)
    if (firmware >= begin && firmware < end) code.holds_firmware_code = true;
  code_.push_back(code);
  return static_cast<int>(code_.size() - 1);
}

void ArmCpu::retire_code(int id) {
  Code& code = code_[static_cast<std::size_t>(id)];
  code.live = false;
  uc_ctl_remove_cache(uc_, code.begin, code.end);
  forget_block_states();
}

ArmCpu::Code* ArmCpu::code_at(Address address) {
  if (last_code_ < code_.size()) {
    Code& last = code_[last_code_];
    if (address >= last.begin && address < last.end && last.live) return &last;
  }
  // The newest first: retired code may share its addresses with code placed since.
  for (std::size_t i = code_.size(); i-- > 0;)
    if (address >= code_[i].begin && address < code_[i].end) {
      last_code_ = i;
      return &code_[i];
    }
  return nullptr;
}

std::uint32_t ArmCpu::reg(int id) const {
  std::uint32_t value = 0;
  uc_reg_read(uc_, id, &value);
  return value;
}

void ArmCpu::set_reg(int id, std::uint32_t value) { uc_reg_write(uc_, id, &value); }

void ArmCpu::stop(Stop why, std::string what, std::optional<Debugging::Halt> fault_as) {
  // The first reason counts: the processor may go on a step before it stops.
  if (stop_ == Stop::none) {
    stop_ = why;
    stop_what_ = std::move(what);
    fault_halt_ = fault_as;
  }
  uc_emu_stop(uc_);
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
    if (self.firmware_code_.count(at)) {
      self.stop_address_ = at;
      return self.stop(Stop::firmware_code);
    }
    code = self.code_at(at);
  }
  if (!code) return self.stop(Stop::fault, self.undeclared_jump(at), Debugging::Halt::bad_access);
  if (!code->live) return self.stop(Stop::fault, "instruction of a freed image at " + hex(at), Debugging::Halt::bad_access);
  BlockState& state = self.block_states_[(at >> 1) & (kBlockStates - 1)];
  std::uint32_t sp = 0;
  if (state.begin != at) {
    int ids[2] = {UC_ARM_REG_CPSR, UC_ARM_REG_SP};
    std::uint32_t cpsr = 0;
    void* values[2] = {&cpsr, &sp};
    uc_reg_read_batch(self.uc_, ids, values, 2);
    state = {at, (cpsr & kThumbBit) != 0};
  } else {
    uc_reg_read(self.uc_, UC_ARM_REG_SP, &sp);
  }
  const bool thumb = state.thumb;
  code->instructions += size / (thumb ? 2 : 4);
  self.last_block_ = {static_cast<std::size_t>(code - self.code_.data()), at, at + size};
  if (sp <= self.stack_top_now_) code->deepest_stack = std::max(code->deepest_stack, self.stack_top_now_ - sp);
  if (self.watcher_) self.watcher_->block(static_cast<int>(self.last_block_.code), at, size, thumb);
  if (self.debugging_ && ++self.blocks_since_debugger_ == kBlocksPerDebuggerPoll) {
    self.blocks_since_debugger_ = 0;
    if (self.debugging_->interrupted()) {
      self.halt_ = Debugging::Halt::interrupt;
      self.stop(Stop::debug);
    }
  }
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
    return self.stop(Stop::software_interrupt);
  }
  if (number == kUndefinedInstruction)
    return self.stop(Stop::fault, self.refused_instruction(pc), Debugging::Halt::bad_instruction);
  self.stop(Stop::fault, "processor exception " + std::to_string(number) + " at " + hex(pc), Debugging::Halt::bad_instruction);
}

bool ArmCpu::on_bad_access(uc_struct*, int type, std::uint64_t address, int, std::int64_t, void* data) {
  auto& self = *static_cast<ArmCpu*>(data);
  const auto at = static_cast<Address>(address);
  const bool in_guard = at >= self.stacks_base_ + kPageSize && at < self.stack_top(0) && !self.mapped(at);
  if (in_guard && type != UC_MEM_FETCH_UNMAPPED) {
    self.stop(Stop::fault, "stack overflow", Debugging::Halt::bad_access);
  } else if (type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT) {
    self.stop(Stop::fault, self.undeclared_jump(at), Debugging::Halt::bad_access);
  } else {
    const bool write = type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT;
    self.stop(Stop::fault, std::string(write ? "write to " : "read of ") + hex(at) + ", outside the phone's memory",
              Debugging::Halt::bad_access);
  }
  return false;
}

std::string ArmCpu::refused_instruction(Address at) const {
  // A write to a register that sets up the phone's memory (MCR or MCR2 to coprocessor 15) is named. Thumb code of
  // this processor has no coprocessor instructions.
  const bool thumb = reg(UC_ARM_REG_CPSR) & kThumbBit;
  std::uint32_t word = 0;
  if (const std::uint8_t* insn = thumb ? nullptr : host(at, 4)) std::memcpy(&word, insn, 4);
  const bool coprocessor_write = (word & 0x0F100010u) == 0x0E000010u;
  const unsigned coprocessor = (word >> 8) & 0xF;
  if (coprocessor_write && coprocessor == 15)
    if (const char* name = memory_setup_register((word >> 16) & 0xF))
      return std::string("writes ") + name + " at " + hex(at);
  return "undefined instruction at " + hex(at);
}

std::string ArmCpu::undeclared_jump(Address at) const {
  // As the image named it: Thumb code's addresses are odd.
  const bool thumb = reg(UC_ARM_REG_CPSR) & kThumbBit;
  return "jump to undeclared address " + hex(at | (thumb ? 1 : 0));
}

std::uint32_t ArmCpu::argument(unsigned i) const {
  if (i < 4) return reg(UC_ARM_REG_R0 + static_cast<int>(i));
  const std::uint8_t* word = host(reg(UC_ARM_REG_SP) + 4 * (i - 4), 4);
  if (!word) return 0;
  std::uint32_t value;
  std::memcpy(&value, word, 4);
  return value;
}

void ArmCpu::arguments(std::uint32_t* into, unsigned count) const {
  int ids[5] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_SP};
  std::uint32_t sp = 0;
  void* values[5] = {&into[0], &into[1], &into[2], &into[3], &sp};
  // The stack pointer, last in the batch, only where words lie on the stack.
  uc_reg_read_batch(uc_, ids, values, count > 4 ? 5 : static_cast<int>(count));
  if (count <= 4) return;
  const std::uint32_t on_stack = count - 4;
  if (const std::uint8_t* words = host(sp, 4 * on_stack)) {
    std::memcpy(into + 4, words, 4 * on_stack);
    return;
  }
  // The stack's top is near: what lies beyond it is 0.
  for (unsigned i = 4; i < count; ++i) into[i] = argument(i);
}

std::uint32_t ArmCpu::call(Address procedure, std::span<const std::uint32_t> arguments) {
  if (depth_ == kMaxDepth) throw Fault{"calls nested too deep"};
  // The interrupted level's registers come back however this call ends.
  struct Level {
    ArmCpu& cpu;
    Address outer_top;
    explicit Level(ArmCpu& c) : cpu(c), outer_top(c.stack_top_now_) {
      if (cpu.depth_ > 0) uc_context_save(cpu.uc_, cpu.saved_[cpu.depth_]);
      ++cpu.depth_;
      if (cpu.watcher_) cpu.watcher_->call_began(cpu.depth_);
    }
    ~Level() {
      if (cpu.watcher_) cpu.watcher_->call_ended(cpu.depth_);
      if (cpu.depth_ == 1) cpu.deadline_ns_ = 0;
      --cpu.depth_;
      if (cpu.depth_ > 0) uc_context_restore(cpu.uc_, cpu.saved_[cpu.depth_]);
      cpu.stack_top_now_ = outer_top;
    }
  } level(*this);
  if (depth_ == 1) start_clock();

  const Address top = stack_top(depth_ - 1);
  const std::size_t on_stack = arguments.size() > 4 ? arguments.size() - 4 : 0;
  const Address sp = (top - static_cast<Address>(4 * on_stack)) & ~7u;  // eight-byte aligned at a public call
  if (on_stack) std::memcpy(host(sp, static_cast<std::uint32_t>(4 * on_stack)), arguments.data() + 4, 4 * on_stack);
  // The state register first: the stack pointer is the one of its mode. What the last call left in the flags goes.
  int ids[] = {UC_ARM_REG_CPSR, UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_SP,
               UC_ARM_REG_LR};
  std::uint32_t values[] = {kFirmwareCpsr, 0, 0, 0, 0, sp, stacks_base_};
  std::copy_n(arguments.begin(), std::min<std::size_t>(arguments.size(), 4), values + 1);
  void* pointers[std::size(ids)];
  for (std::size_t i = 0; i < std::size(ids); ++i) pointers[i] = &values[i];
  uc_reg_write_batch(uc_, ids, pointers, static_cast<int>(std::size(ids)));
  stack_top_now_ = top;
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
    const uc_err error = overtime_ ? UC_ERR_OK : uc_emu_start(uc_, pc, kNoEnd, 0, 0);
    if (overtime_) stop(Stop::fault, "does not return (endless loop?)");
    if (step_hook) {
      uc_hook_del(uc_, step_hook);
      if (stepped) forget_code(stepped->first, stepped->second - stepped->first);
    }
    if (stop_ == Stop::fault || error == UC_ERR_INSN_INVALID) {
      const std::string what = stop_ == Stop::fault ? stop_what_ : refused_instruction(reg(UC_ARM_REG_PC));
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
      case Stop::none:
        // A single instruction ran.
        if (!stepping) throw Fault{"processor stopped at " + hex(reg(UC_ARM_REG_PC))};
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
        throw Fault{"processor stopped at " + hex(reg(UC_ARM_REG_PC))};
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

void ArmCpu::uncount_unrun() {
  const Address pc = reg(UC_ARM_REG_PC);
  if (pc < last_block_.begin || pc >= last_block_.end) return;
  const bool thumb = reg(UC_ARM_REG_CPSR) & kThumbBit;
  code_[last_block_.code].instructions -= (last_block_.end - pc) / (thumb ? 2 : 4);
  if (watcher_) watcher_->unrun(static_cast<int>(last_block_.code), pc, last_block_.end, thumb);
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
