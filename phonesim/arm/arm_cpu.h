// The phone's processor on unicorn: its ARM926 model runs the images' own instructions in the phone's 32-bit
// memory. The firmware stays on the host. A software interrupt or a jump to a firmware address is answered inside
// the emulator's hook, the image going on without a stop, unless the service may run image code (a screen's handler
// inside the service that opens the screen): then the processor stops, the firmware answers outside the emulator
// (a call back into the image starts the emulator again, which unicorn allows only outside its hooks), and the
// image resumes. A fault thrown by a service never crosses the emulator's own frames: one thrown in a hook is
// carried out of the emulator and thrown again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cstdint>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "phonesim/arm/phone_cpu.h"
#include "phonesim/core/fault.h"

struct uc_struct;
struct uc_context;

namespace phonesim::arm {

// The debugger's hold on the processor. halted() is called with the processor standing still (outside the
// emulator, so it may read and change everything): at a breakpoint or the end of a step (pc on the instruction not
// yet run), when interrupted() said so, or at a fault before the fault unwinds. It returns whether to run a single
// instruction next.
class Debugging {
 public:
  enum class Halt { breakpoint, step, interrupt, bad_access, bad_instruction };
  virtual ~Debugging() = default;
  virtual bool halted(Halt why) = 0;
  // Asked every so many blocks while the processor runs; never waits.
  virtual bool interrupted() = 0;
};

// Told of the code the processor runs, for a profile: every block it counts (as it begins), the instructions it
// took back when a debugger halted inside a block, and every call into the image as it begins and ends (`depth`
// counts from 1, the outermost).
class Watcher {
 public:
  virtual ~Watcher() = default;
  virtual void block(int code, Address begin, std::uint32_t size, bool thumb) = 0;
  virtual void unrun(int code, Address from, Address end, bool thumb) = 0;
  virtual void call_began(int depth) = 0;
  virtual void call_ended(int depth) = 0;
};

// Asked of every load and store of image code that the processor's own quick look does not pass (the image's own
// block and the stacks): what is wrong with it, or nothing. `code` is the running code as add_code numbered it.
class AccessCheck {
 public:
  virtual ~AccessCheck() = default;
  virtual std::string bad_access(int code, Address pc, Address at, std::uint32_t size, bool write) = 0;
};

class ArmCpu : public PhoneCpu {
 public:
  ArmCpu(FirmwareCallHandler& firmware, Address stacks_base);
  ~ArmCpu() override;

  std::uint8_t* map(Address base, std::uint32_t size, Use use = Use::any) override;
  std::uint32_t call(Address procedure, std::span<const std::uint32_t> arguments) override;
  std::uint32_t argument(unsigned i) const override;
  void arguments(std::uint32_t* into, unsigned count) const override;

  // The profile's watcher, or null (then nothing is told).
  void set_watcher(Watcher* watcher) { watcher_ = watcher; }
  // From now on every load and store of image code is checked, and a bad one faults the image. Without it no
  // access costs anything more.
  void check_accesses(AccessCheck& check);

  // The debugger, or null. Without one no breakpoint stands and nothing is asked.
  void set_debugging(Debugging* debugging) { debugging_ = debugging; }
  // Breakpoints at instruction addresses (even, ARM or Thumb alike); each costs only the code that reaches it.
  bool add_breakpoint(Address address);
  bool remove_breakpoint(Address address);
  void remove_breakpoints();
  // The debugger asked for a step where no image code stands (a library event, the return into the firmware):
  // the next instruction an image runs is the step.
  void step_next() { step_pending_ = true; }
  // Bytes of code were changed from outside (the debugger wrote them): what was translated of them goes.
  void forget_code(Address address, std::uint32_t size);
  // r0-r12, sp, lr, pc as 0-15, cpsr as 16.
  std::uint32_t core_register(int number) const override;
  void set_core_register(int number, std::uint32_t value);

 private:
  void forget_translations(Address begin, Address end) override;
  void seal_pages(Address begin, Address end, bool sealed) override;
  // `thrown`: the firmware threw while answering inside a hook; `answered`: it answered there, and the debugger
  // wants the processor before the image goes on.
  enum class Stop { none, software_interrupt, firmware_code, fault, debug, thrown, answered };

  static void on_block(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
  static void on_interrupt(uc_struct* uc, std::uint32_t number, void* self);
  static void on_step(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
  static void on_breakpoint(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
  static bool on_bad_access(uc_struct* uc, int type, std::uint64_t address, int size, std::int64_t value,
                            void* self);
  static void on_access(uc_struct* uc, int type, std::uint64_t address, int size, std::int64_t value, void* self);
  // The processor completes the instruction whose store the memory check refused: the bytes it overwrites are
  // kept by refuse_store, and go back when the processor stops, so a refused store never lands.
  void refuse_store(Address at, std::uint32_t size);
  void undo_refused_stores();
  // A fault says how the debugger sees it (a time limit is no fault of the processor's: none).
  void stop(Stop why, std::string what = {}, std::optional<Debugging::Halt> fault_as = {});
  bool thumb() const;
  // Answers the software interrupt (stop_number_) or firmware routine (stop_address_) of `kind` inside a hook; the
  // image goes on at `resume`.
  void answer_inside(Stop kind, Address resume);
  std::uint32_t reg(int id) const;
  void set_reg(int id, std::uint32_t value);
  std::uint32_t run_until_return(Address pc);
  // A block is counted whole as it begins. Halted for the debugger before its end, the processor runs the rest
  // later as a block of its own, counted again: the first count takes back what did not run.
  void uncount_unrun();
  // Hands a stop to the debugger; whether to step. The time limit starts again: the person took the time.
  bool halt(Debugging::Halt why);

  uc_struct* uc_ = nullptr;
  uc_context* saved_[kMaxDepth] = {};
  Stop stop_ = Stop::none;
  std::string stop_what_;
  Address stop_address_ = 0;
  unsigned stop_number_ = 0;
  // Services are answered inside the hooks except while a step watches every instruction.
  bool answer_inside_ = true;
  Stop answering_ = Stop::none;    // what a hook answers now: no image code may run meanwhile
  std::exception_ptr thrown_;      // what the firmware threw inside a hook, thrown again outside the emulator
  Address resume_ = 0;             // where the image goes on after Stop::answered
  // The time limit is watched by a thread of its own, which stops the emulator when the outermost call overruns:
  // the running code pays nothing for it.
  void watch_time();
  void start_clock();
  std::atomic<long long> deadline_ns_{0};  // 0: no call runs
  std::atomic<bool> overtime_{false};
  bool closing_ = false;  // under watch_lock_: the watcher's wait ends at once when the processor goes
  std::mutex watch_lock_;
  std::condition_variable watch_wake_;
  std::thread watchdog_;
  unsigned blocks_since_debugger_ = 0;
  // Whether each block begins in Thumb code, remembered by its address: reading the state register is a third of
  // what a block costs the hook. Forgotten whenever code or registers change from outside.
  struct BlockState {
    Address begin = 1;  // no block begins at an odd address
    bool thumb = false;
  };
  static constexpr std::size_t kBlockStates = 4096;
  std::vector<BlockState> block_states_ = std::vector<BlockState>(kBlockStates);
  void forget_block_states() { std::fill(block_states_.begin(), block_states_.end(), BlockState{}); }
  Watcher* watcher_ = nullptr;
  AccessCheck* access_check_ = nullptr;
  struct Block {
    std::size_t code = 0;
    Address begin = 0, end = 0;
  } last_block_;  // the block counted last, and whose code it is
  Debugging* debugging_ = nullptr;
  Debugging::Halt halt_ = Debugging::Halt::breakpoint;  // why the processor stopped for the debugger
  std::optional<Debugging::Halt> fault_halt_;           // how the debugger sees the fault being stopped for
  std::map<Address, std::size_t> breakpoints_;          // their hooks
  struct RefusedStore {
    Address at;
    std::uint32_t size;
    std::uint64_t before;
  };
  std::vector<RefusedStore> refused_stores_;  // newest last
  unsigned step_seen_ = 0;  // instructions a step has seen begin
  std::optional<Address> resume_over_;  // the breakpoint the processor stands on runs once without stopping
  bool step_pending_ = false;
};

}  // namespace phonesim::arm
