// The phone's processor on dynarmic's recompiler: the images' ARM and Thumb code translated to the host's and run
// against a page table that maps the phone's memory for direct access. What the recompiler does beyond an ARM926
// (ARMv6 instructions, exclusive loads and stores) is refused at translation as an undefined instruction, so an
// image faults as it would on the real processor. Its ticks are the instructions run, a Thumb BL pair counting two
// as on unicorn, handed out in slices so that the time limit stops any endless loop between two slices.
//
// Services are answered inside the recompiler's callbacks, the image going on without a stop, unless the service
// may run image code: then the recompiler stops, the firmware answers outside it (a call back into the image runs
// the recompiler again, the interrupted level's state saved), and the image resumes. A firmware address is no code
// to the recompiler: a jump there fails its fetch, which answers the routine.
#pragma once

#include <dynarmic/interface/A32/a32.h>
#include <dynarmic/interface/A32/config.h>
#include <dynarmic/interface/A32/context.h>
#include <dynarmic/interface/A32/coprocessor.h>
#include <dynarmic/interface/exclusive_monitor.h>

#include <array>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_set>

#include "phonesim/arm/phone_cpu.h"

namespace phonesim::arm {

// The recompiler's coprocessor `number`, whose instructions call `refuse` (all that the ARM926 refuses).
std::shared_ptr<Dynarmic::A32::Coprocessor> refusing_coprocessor(unsigned number, std::function<void()> refuse);

class DynarmicCpu : public PhoneCpu, private Dynarmic::A32::UserCallbacks {
 public:
  DynarmicCpu(FirmwareCallHandler& firmware, Address stacks_base);
  ~DynarmicCpu() override;

  std::uint8_t* map(Address base, std::uint32_t size, Use use = Use::any) override;
  std::uint32_t call(Address procedure, std::span<const std::uint32_t> arguments) override;
  std::uint32_t argument(unsigned i) const override;
  void arguments(std::uint32_t* into, unsigned count) const override;
  std::uint32_t core_register(int number) const override { return jit_->Regs()[static_cast<unsigned>(number) & 15]; }

  // Ticks handed out at once: the time limit is looked at between two slices (a millisecond or so).
  static constexpr std::uint64_t kSlice = 1'000'000;

 private:
  enum class Stop { none, returned, software_interrupt, firmware_code, fault };

  void forget_translations(Address begin, Address end) override;
  void seal_pages(Address begin, Address end, bool sealed) override;
  bool thumb() const { return jit_->Cpsr() & kThumbBit; }
  // The run stops at the next check with `why`; the first reason counts.
  void stop(Stop why, std::string what = {});
  std::uint32_t run_until_return();
  // A fetch failed at `pc`: the firmware's code, the call's return, retired code or nowhere.
  void jumped_to(Address pc);
  // Answers inside the recompiler; a throw is carried out of it and thrown again by the run loop.
  void answer_inside(Stop kind);
  // Where the image goes on after the firmware routine answered: its return address, in its state.
  void return_to(Address link);
  // Whether the software interrupt just run is a refusal put in by as_arm926 rather than the image's own.
  bool refused(bool thumb) const;
  // Whether the ARM word at `at` runs under the flags as they stand.
  bool arm_condition_passes(Address at) const;
  // A load or store the page table did not serve: memory the firmware only reads, or none. 0 where it faulted.
  template <typename T>
  T read(Address at);
  template <typename T>
  void write(Address at, T value);
  // Stops the image at the access being made.
  void abort_access();

  // ---- Dynarmic::A32::UserCallbacks
  std::optional<std::uint32_t> MemoryReadCode(Dynarmic::A32::VAddr vaddr) override;
  std::uint64_t GetTicksForCode(bool is_thumb, Dynarmic::A32::VAddr vaddr, std::uint32_t instruction) override;
  std::uint8_t MemoryRead8(Dynarmic::A32::VAddr vaddr) override { return read<std::uint8_t>(vaddr); }
  std::uint16_t MemoryRead16(Dynarmic::A32::VAddr vaddr) override { return read<std::uint16_t>(vaddr); }
  std::uint32_t MemoryRead32(Dynarmic::A32::VAddr vaddr) override { return read<std::uint32_t>(vaddr); }
  std::uint64_t MemoryRead64(Dynarmic::A32::VAddr vaddr) override { return read<std::uint64_t>(vaddr); }
  // Sealed code and constants never change while they are: a load from them is folded where it is translated.
  bool IsReadOnlyMemory(Dynarmic::A32::VAddr vaddr) override { return sealed_holding(vaddr) != nullptr; }
  void MemoryWrite8(Dynarmic::A32::VAddr vaddr, std::uint8_t value) override { write(vaddr, value); }
  void MemoryWrite16(Dynarmic::A32::VAddr vaddr, std::uint16_t value) override { write(vaddr, value); }
  void MemoryWrite32(Dynarmic::A32::VAddr vaddr, std::uint32_t value) override { write(vaddr, value); }
  void MemoryWrite64(Dynarmic::A32::VAddr vaddr, std::uint64_t value) override { write(vaddr, value); }
  void InterpreterFallback(Dynarmic::A32::VAddr pc, std::size_t) override;
  void CallSVC(std::uint32_t swi) override;
  void ExceptionRaised(Dynarmic::A32::VAddr pc, Dynarmic::A32::Exception exception) override;
  void AddTicks(std::uint64_t ticks) override;
  std::uint64_t GetTicksRemaining() override { return kSlice; }

  using PageTable = std::array<std::uint8_t*, Dynarmic::A32::UserConfig::NUM_PAGE_TABLE_ENTRIES>;
  struct Free {
    void operator()(PageTable* table) const { std::free(table); }
  };
  // 8 MiB, of which the phone's few pages are touched: zeroed by the system as they are, not all at the start.
  std::unique_ptr<PageTable, Free> page_table_{static_cast<PageTable*>(std::calloc(1, sizeof(PageTable)))};
  Dynarmic::ExclusiveMonitor monitor_{1};
  std::unique_ptr<Dynarmic::A32::Jit> jit_;
  // The interrupted levels, restored when a call back into the image returns.
  struct Level {
    Dynarmic::A32::Context context;
    std::size_t running = 0;
  };
  std::array<Level, kMaxDepth> saved_;
  std::size_t running_ = 0;  // the code whose instructions the ticks are (the code the run began or went on in)
  Stop stop_ = Stop::none;
  std::string stop_what_;
  unsigned stop_number_ = 0;
  Address stop_address_ = 0;
  Stop answering_ = Stop::none;  // what a callback answers now: no image code may run meanwhile
  std::exception_ptr thrown_;
  long long deadline_ns_ = 0;
  static constexpr unsigned kAnswersPerClockRead = 64;
  unsigned answers_ = 0;
};

}  // namespace phonesim::arm
