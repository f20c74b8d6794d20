// The phone's processor, whichever engine emulates it: an ARM926EJ-S, little endian, running the images' own
// instructions in the phone's 32-bit memory while the firmware stays on the host. What both engines share lives
// here: the memory map, the stacks, the code each image may run and the instructions it ran, the firmware's code
// addresses, and the words a fault is told in. Each engine (unicorn's ArmCpu, dynarmic's DynarmicCpu) runs the
// calls and answers the firmware's services on its own terms, and both must tell every run alike.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "phonesim/core/fault.h"

namespace phonesim::arm {

using Address = std::uint32_t;

// What answers the image's calls of the firmware, made when it leaves its own code: a software interrupt or a jump
// to a firmware address. Either may throw; the call then unwinds level by level.
class FirmwareCallHandler {
 public:
  virtual ~FirmwareCallHandler() = default;
  // `swi number`; its result goes back in r0.
  virtual std::uint32_t software_interrupt(unsigned number) = 0;
  // A jump to firmware code declared with `PhoneCpu::add_firmware_code`; the result goes back in r0 and the image
  // goes on at its return address.
  virtual std::uint32_t firmware_code(Address address) = 0;
  // Whether answering `swi number` may run image code: it is answered with the processor stopped.
  virtual bool runs_image_code(unsigned number) = 0;
};

inline constexpr std::uint32_t kThumbBit = 1u << 5;  // in the CPSR
// Every call into an image starts in user mode, ARM state, interrupts enabled, flags clear. In user mode an image
// can change none of the processor's setup: not its mode, not the interrupt masks, not the system control register
// (an MCR to the control coprocessor is an undefined instruction there), so none of it reaches the next image. The
// door to the firmware is the software interrupt, which user mode has.
inline constexpr std::uint32_t kFirmwareCpsr = 0x10;

class PhoneCpu {
 public:
  static constexpr int kMaxDepth = kDeepestCall;
  // 16 KiB a call: four times the deepest frames measured on the desk build (the chooser's file search, 1.2 KiB)
  // with room for the settings writer's recursion.
  static constexpr std::uint32_t kStackSize = 16 * 1024;
  static constexpr std::uint32_t kGuardSize = 4 * 1024;
  static constexpr std::uint32_t kPageSize = 4 * 1024;

  PhoneCpu(FirmwareCallHandler& firmware, Address stacks_base) : firmware_(firmware), stacks_base_(stacks_base) {}
  virtual ~PhoneCpu();
  PhoneCpu(const PhoneCpu&) = delete;
  PhoneCpu& operator=(const PhoneCpu&) = delete;

  // What the images may do with a mapping; the firmware reads and writes all of them through host(). Data (the
  // stacks) is never code: unicorn 2.1 takes its fast path only for stores to pages that cannot run.
  enum class Use { any, read, read_and_run, data };
  // Maps `size` bytes (whole pages) of zeroed memory at `base`; the host memory behind it.
  virtual std::uint8_t* map(Address base, std::uint32_t size, Use use = Use::any) = 0;
  // The host bytes behind [address, address + size), or null unless one mapping holds them all.
  std::uint8_t* host(Address address, std::uint32_t size) const;
  bool mapped(Address address, std::uint32_t size = 1) const { return host(address, size) != nullptr; }
  // Whether the images may write all of [address, address + size).
  bool images_may_write(Address address, std::uint32_t size) const;
  // The phone's address of host bytes inside a mapping; 0 for bytes outside every mapping.
  Address address_of(const void* host) const;

  // A firmware routine at `address`: the image may call it (it is mapped if it is not yet). One that may run image
  // code is answered with the processor stopped.
  void add_firmware_code(Address address, bool runs_image_code);

  // Code the image may run, counted apart; retired code faults when it runs again.
  int add_code(Address begin, Address end);
  void retire_code(int id);
  // The whole pages [begin, end) hold the code and constants of code `id`, the image `owner`'s: no image stores
  // there, its own neither, and the store faults at its instruction, saying whose they are. Until it retires.
  void seal_code(int id, std::string owner, Address begin, Address end);
  std::uint64_t instructions(int id) const { return code_[static_cast<std::size_t>(id)].instructions; }

  // Calls `procedure` (bit 0: Thumb) with the procedure call standard's arguments: four in registers, the rest on
  // the stack. Returns r0. Throws Fault (the reason, as the fault line says it), or whatever the firmware throws.
  virtual std::uint32_t call(Address procedure, std::span<const std::uint32_t> arguments) = 0;
  int depth() const { return depth_; }
  // Where every call returns to: the firmware's page, kPageSize long.
  Address return_address() const { return stacks_base_; }
  // Whether `address` lies in one of the calls' stacks.
  bool on_stack(Address address) const { return in_stacks_region(address) && mapped(address); }

  // Core register `number` (0 to 15) of the call being run, as the image left it.
  virtual std::uint32_t core_register(int number) const = 0;

  // Argument `i` of the software interrupt or firmware call being answered: r0-r3, then the caller's stack (0
  // beyond the stack's top, where no caller put one).
  virtual std::uint32_t argument(unsigned i) const = 0;
  // The first `count` arguments at once (at most eight).
  virtual void arguments(std::uint32_t* into, unsigned count) const = 0;

  // Calls that do not return within this much real time fault; measured from the outermost call.
  void set_time_limit(std::chrono::milliseconds limit) { time_limit_ms_ = limit.count(); }

 protected:
  struct Mapping {
    Address base;
    std::uint32_t size;
    std::uint8_t* host;
    Use use;
  };
  struct Code {
    Address begin;
    Address end;
    bool live;
    bool holds_firmware_code = false;  // a declared firmware address lies inside
    std::uint64_t instructions = 0;
    Address sealed_begin = 0, sealed_end = 0;  // its pages of code and constants
    std::string owner;
  };

  // Host memory for a mapping, recorded in the map; the engine then maps it for the processor.
  std::uint8_t* add_mapping(Address base, std::uint32_t& size, Use use);
  const Mapping* mapping_of(Address address, std::uint32_t size) const;
  // The index of the first mapping whose base lies above `address` (the count of mappings where none does).
  std::size_t first_mapping_after(Address address) const;
  // What the processor translated of [begin, end) goes: the code there changed.
  virtual void forget_translations(Address begin, Address end) = 0;
  // The engine lets no image store to the pages [begin, end), or lets them again.
  virtual void seal_pages(Address begin, Address end, bool sealed) = 0;
  // The live code whose sealed pages hold `at`, if any.
  const Code* sealed_holding(Address at) const;
  Code* code_at(Address address);
  Address stack_top(int level) const;
  // The stacks with their guards, below the return page: mapped or not.
  bool in_stacks_region(Address address) const {
    return address >= stacks_base_ + kPageSize && address < stack_top(0);
  }
  // The word at `at` on a stack, 0 where nothing is mapped.
  std::uint32_t stack_word(Address at) const;
  // `count` words from `sp` up, in one copy where one mapping holds them (0 beyond the stack's top).
  void stack_words(Address sp, std::uint32_t* into, unsigned count) const;
  // Where a call's arguments beyond the fourth go, eight-byte aligned below the top of the stack of `level`; they
  // are written there.
  Address push_arguments(int level, std::span<const std::uint32_t> arguments);

  // ---- what a fault says
  // The instruction at `at`, which the processor refused as undefined.
  std::string refused_instruction(Address at, bool thumb) const;
  std::string undeclared_jump(Address at, bool thumb) const;
  // A load or store of `at` that found no memory the images may use that way.
  std::string bad_data_access(Address at, bool write) const;
  // Why a service answered inside the emulator cannot run image code (`routine` 0: the software interrupt).
  static std::string calls_back_inside(unsigned number, Address routine);

  long long steady_ns() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  FirmwareCallHandler& firmware_;
  std::vector<Mapping> mappings_;  // by base
  std::vector<Code> code_;
  std::size_t last_code_ = 0;
  std::unordered_map<Address, bool> firmware_code_;  // whether it is answered inside the engine
  Address stacks_base_;
  int depth_ = 0;
  std::atomic<long long> time_limit_ms_{10'000};
  // The mapping of each page found lately, by the page's low bits (a service reads the heap, a stack and an image's
  // constants by turns), and the mapping address_of found last.
  struct PageHit {
    Address page = ~0u;  // none: no page number is this large
    std::uint32_t mapping = 0;
  };
  mutable std::array<PageHit, 64> page_hits_{};
  mutable std::size_t last_host_mapping_ = 0;
};

}  // namespace phonesim::arm
