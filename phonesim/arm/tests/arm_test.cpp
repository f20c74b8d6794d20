// The phone's processor on both its engines and the loader's reading of ARM images, on a tiny image built for the
// phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "phonesim/arm/arm_cpu.h"
#include "phonesim/arm/arm_image.h"
#include "phonesim/arm/dynarmic_cpu.h"
#include "phonesim/core/hex.h"

namespace phonesim::arm {
namespace {

// The probe's block is mapped here 64 KiB long, so its end, 0xA8010000, is the first unmapped
// address that the straddling-store case names.
constexpr Address kBlockBase = 0xA8000000;
// Both engines get this as the base of their stacks; kStacksBase + kPageSize is the deepest
// stack's guard, and kStacksBase + 0x41 is mapped but holds no code.
constexpr Address kStacksBase = 0xAC000000;
// Declared as firmware code by the tests that call it, so a jump here reaches
// Phone::firmware_code: call_firmware passes 5, gets 105 and adds 1, giving 106.
constexpr Address kFirmwareRoutine = 0xA0123450;

// Where main's table puts each procedure.
enum Procedure {
  // The order must match the probe's procedures[] array entry by entry; kProcedures is its count,
  // which PlacedProbe reads from main's table.
  kSixArguments, kThumbInterrupt, kArmInterrupt, kNested, kCallFirmware, kWriteTo, kRecurse, kUndefined, kForever,
  kWriteSystemControl, kWriteTranslationBase, kWriteDomains, kSeizeProcessor, kStateRegister, kAskForever,
  kStoreThenAsk, kArmReverse, kArmExtend, kArmExclusiveLoad, kArmReadIdentity, kArmReadDebug, kArmSkipped,
  kThumbReverse, kThumbExtend, kThumbInterruptsOff, kArmNeverInterrupt, kProcedures
};

// Reads the whole file named by CPU_PROBE_ELF; a file that cannot be opened gives an empty vector,
// which read_arm_image refuses as not an ELF image.
std::vector<std::uint8_t> probe_file() {
  std::ifstream in(CPU_PROBE_ELF, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The two back ends behind PhoneCpu; each ArmProcessor test runs once on each of them.
enum class Engine { unicorn, dynarmic };

// Answers the processor's firmware services for the tests and records each one, so tests can check
// which services ran and in what order.
class Phone : public FirmwareCallHandler {
 public:
  // The unicorn branch converts to unique_ptr<PhoneCpu> so that both arms of ?: have one type;
  // both engines get this object as their call handler.
  explicit Phone(Engine engine)
      : owned(engine == Engine::unicorn ? std::unique_ptr<PhoneCpu>(std::make_unique<ArmCpu>(*this, kStacksBase))
                                        : std::make_unique<DynarmicCpu>(*this, kStacksBase)),
        cpu(*owned) {}
  // When set, this answers software interrupts in place of the default doubling of argument 0.
  std::function<std::uint32_t(unsigned)> on_interrupt;
  // Software interrupt numbers, in the order they arrived.
  std::vector<unsigned> interrupts;
  // Addresses of firmware routines called, in order.
  std::vector<Address> routines;
  std::set<unsigned> calling_back;  // the interrupts answered with the processor stopped

  // The default answer is twice the first argument: thumb_interrupt(21) gives 42 and
  // arm_interrupt(4) gives 8.
  std::uint32_t software_interrupt(unsigned number) override {
    interrupts.push_back(number);
    return on_interrupt ? on_interrupt(number) : cpu.argument(0) * 2;
  }
  // Answers argument 0 plus 100 and logs where the image jumped.
  std::uint32_t firmware_code(Address address) override {
    routines.push_back(address);
    return cpu.argument(0) + 100;
  }
  // Only numbers listed in calling_back are answered with the processor stopped, and only those
  // may call image code; any other service that calls the image faults.
  bool runs_image_code(unsigned number) override { return calling_back.count(number) != 0; }

  // Must stay declared before cpu: members are initialized in declaration order, and cpu binds to
  // *owned.
  std::unique_ptr<PhoneCpu> owned;
  PhoneCpu& cpu;
};

// The probe placed at kBlockBase on a phone's processor, and main's table of procedures.
struct PlacedProbe {
  // Read before the constructor body runs, because a member initializer runs first.
  std::vector<std::uint8_t> file = probe_file();
  ArmImageFile image;
  // Host pointer to the 64 KiB mapped at kBlockBase, so tests can place the image again.
  std::uint8_t* block = nullptr;
  // Handle from add_code, used for instruction counts and retire_code; -1 until the image is
  // added.
  int code = -1;
  std::vector<Address> procedures;

  // Reads, maps, places and registers the image, then runs main once to get the table.
  // Registration must come before any call, and a refused file throws with the path and the
  // reason.
  explicit PlacedProbe(PhoneCpu& cpu) {
    std::string why;
    if (!read_arm_image(file, image, why)) throw std::runtime_error(CPU_PROBE_ELF ": " + why);
    // Mapping comes first because place_arm_image copies into the host memory that map returns.
    block = cpu.map(kBlockBase, 64 * 1024);
    place_arm_image(image, file, block, kBlockBase);
    // Declares [kBlockBase, kBlockBase + span) as runnable image code; the code counts its own
    // instructions under the returned handle.
    code = cpu.add_code(kBlockBase, kBlockBase + image.span);
    // main(name, argument) with a null argument returns the address of its procedures table.
    const std::uint32_t none[2] = {0, 0};
    const Address table = cpu.call(kBlockBase + image.main, none);
    for (int i = 0; i < kProcedures; ++i) {
      std::uint32_t address;
      // Each entry is read 4 bytes at a time through host memory; Thumb entries may carry bit 0,
      // which tests clear with & ~1u to get the instruction address.
      std::memcpy(&address, cpu.host(table + 4 * i, 4), 4);
      procedures.push_back(address);
    }
  }
};

// Each test gets a new Phone, built from GetParam() before SetUp, and a freshly placed probe.
class ArmProcessor : public ::testing::TestWithParam<Engine> {
 protected:
  // Takes the probe's pieces over; if the probe's constructor throws, the test fails here.
  void SetUp() override {
    PlacedProbe probe(phone.cpu);
    file = std::move(probe.file);
    image = probe.image;
    block = probe.block;
    code = probe.code;
    procedures = std::move(probe.procedures);
  }
  std::uint32_t call(Procedure p, std::vector<std::uint32_t> arguments) {
    return phone.cpu.call(procedures[p], arguments);
  }
  // Returns the Fault's text, or "no fault" if the call returns; any other exception propagates.
  std::string fault_of(Procedure p, std::vector<std::uint32_t> arguments) {
    try {
      call(p, std::move(arguments));
    } catch (const Fault& fault) {
      return fault.what;
    }
    return "no fault";
  }

  std::vector<std::uint8_t> file;
  ArmImageFile image;
  Phone phone{GetParam()};
  std::uint8_t* block = nullptr;
  int code = -1;
  std::vector<Address> procedures;
};

TEST_P(ArmProcessor, PlacesRelocatesAndPassesArguments) {
  // Every table entry lies inside the placed span, which shows that the table's addresses were
  // relocated to kBlockBase.
  for (Address p : procedures) EXPECT_TRUE(p >= kBlockBase && p < kBlockBase + image.span) << std::hex << p;
  // Arguments in registers and on the stack, a text in the phone's memory, and a global that counts.
  EXPECT_EQ(call(kSixArguments, {1, 2, 3, 4, 5, 6}), 1u + 4 + 9 + 16 + 25 + 36);
  // Writes "A" and its terminating zero, 2 bytes, into a freshly mapped page.
  std::memcpy(phone.cpu.map(0xA0200000, 4096), "A", 2);
  // With a non-null argument, main returns ++starts + argument[0]; starts begins at 40, so the
  // first call gives 41 + 'A'.
  EXPECT_EQ(phone.cpu.call(kBlockBase + image.main, std::vector<std::uint32_t>{0, 0xA0200000}), 41u + 'A');
  // The second call sees 42: the global is writable and keeps its value between calls.
  EXPECT_EQ(phone.cpu.call(kBlockBase + image.main, std::vector<std::uint32_t>{0, 0xA0200000}), 42u + 'A');
  EXPECT_GT(phone.cpu.instructions(code), 20u);
  // Zero shows that no call level was left open after the calls returned.
  EXPECT_EQ(phone.cpu.depth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ArmProcessor, ::testing::Values(Engine::unicorn, Engine::dynarmic),
                         [](const auto& engine) { return engine.param == Engine::unicorn ? "unicorn" : "dynarmic"; });

// The debugger holds unicorn's processor only.
class UnicornProcessor : public ArmProcessor {
 protected:
  // The cast holds only because this suite is instantiated with the unicorn engine alone.
  ArmCpu& unicorn() { return static_cast<ArmCpu&>(phone.cpu); }
};
INSTANTIATE_TEST_SUITE_P(Engines, UnicornProcessor, ::testing::Values(Engine::unicorn),
                         [](const auto&) { return "unicorn"; });

// A debugger that records where the processor halted for it, and asks for as many single steps as it is told.
class Recorder : public Debugging {
 public:
  // Registers itself on construction and unregisters on destruction, so a recorder made per loop
  // case never outlives its hook.
  explicit Recorder(ArmCpu& cpu) : cpu_(cpu) { cpu_.set_debugging(this); }
  ~Recorder() override { cpu_.set_debugging(nullptr); }
  // Records the reason and pc (r15), then asks for one more single step while steps remain: with
  // steps 2, the first two halts return true and the third returns false, so the call runs on.
  bool halted(Halt why) override {
    halts.push_back({why, cpu_.core_register(15)});
    if (steps == 0) return false;
    --steps;
    return true;
  }
  // Reports a requested interrupt once and clears it, giving one interrupt halt per request.
  bool interrupted() override { return std::exchange(interrupt, false); }

  std::vector<std::pair<Halt, Address>> halts;
  int steps = 0;
  bool interrupt = false;

 private:
  ArmCpu& cpu_;
};

TEST_P(UnicornProcessor, BreakpointsHaltBeforeTheirInstructionAndStepsGoOneInstructionAtATime) {
  Recorder debugger(unicorn());
  // Thumb entries carry bit 0; the breakpoint is set at the instruction address without it.
  const Address entry = procedures[kThumbInterrupt] & ~1u;
  ASSERT_TRUE(unicorn().add_breakpoint(entry));
  EXPECT_FALSE(unicorn().add_breakpoint(0x50000000)) << "no memory there";
  // Stepped through to its end (a Thumb `swi` the firmware answers within the step, then the return, which halts
  // at the firmware's return address), the call gives what it gives alone.
  debugger.steps = 2;
  // The breakpoint halt and one step cover the 2-byte swi, and the second step returns to the
  // firmware's return address, giving three halts.
  EXPECT_EQ(call(kThumbInterrupt, {21}), 42u);
  EXPECT_EQ(debugger.halts, (std::vector<std::pair<Debugging::Halt, Address>>{
                                {Debugging::Halt::breakpoint, entry},
                                {Debugging::Halt::step, entry + 2},
                                {Debugging::Halt::step, phone.cpu.return_address()}}));
  EXPECT_EQ(phone.interrupts, std::vector<unsigned>{0x42});

  // Run on from the breakpoint: it halts once a call, and no more once removed.
  debugger.halts.clear();
  // With no steps, halted answers false at the breakpoint and the call runs to its end.
  debugger.steps = 0;
  EXPECT_EQ(call(kThumbInterrupt, {21}), 42u);
  EXPECT_EQ(debugger.halts, (std::vector<std::pair<Debugging::Halt, Address>>{{Debugging::Halt::breakpoint, entry}}));
  EXPECT_TRUE(unicorn().remove_breakpoint(entry));
  EXPECT_EQ(call(kThumbInterrupt, {21}), 42u);
  // Still the one halt from the previous call: the removed breakpoint no longer halts.
  EXPECT_EQ(debugger.halts.size(), 1u);
}

TEST_P(UnicornProcessor, HaltsForTheDebuggerLeaveResultsAndTheInstructionCountAsWithoutThem) {
  // Enough blocks that the debugger is asked whether it interrupts.
  const auto count_calls = [&] {
    const std::uint64_t before = phone.cpu.instructions(code);
    // recurse(n) sums depths n down to 1, so recurse(20) = 210.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(call(kRecurse, {20}), 210u);
    return phone.cpu.instructions(code) - before;
  };
  const std::uint64_t alone = count_calls();
  // Halts within a block: an interrupt as a block begins, a breakpoint on a block's second instruction, steps from
  // there, and an interrupt while a breakpoint stands (the processor's pc then still names the breakpoint when the
  // interrupt halts a later block: resumed there, the call ran its instructions twice).
  struct Case {
    Debugging::Halt halt;
    int steps;
    bool breakpoint;
  };
  for (const Case c : {Case{Debugging::Halt::interrupt, 0, false}, Case{Debugging::Halt::breakpoint, 0, true},
                       Case{Debugging::Halt::step, 50, true}, Case{Debugging::Halt::interrupt, 0, true}}) {
    Recorder debugger(unicorn());
    debugger.interrupt = c.halt == Debugging::Halt::interrupt;
    // The instruction after the 2-byte first Thumb instruction at the entry.
    const Address second = (procedures[kRecurse] & ~1u) + 2;
    if (c.breakpoint) {
      ASSERT_TRUE(unicorn().add_breakpoint(second));
    }
    debugger.steps = c.steps;
    // The same count as with no debugger shows that no halt re-ran or skipped an instruction.
    EXPECT_EQ(count_calls(), alone) << static_cast<int>(c.halt);
    // Clears every breakpoint before the next case makes its own recorder.
    unicorn().remove_breakpoints();
    EXPECT_TRUE(std::any_of(debugger.halts.begin(), debugger.halts.end(),
                            [&](const auto& h) { return h.first == c.halt; }));
  }
}

TEST_P(UnicornProcessor, FaultsAndInterruptsHaltForTheDebuggerBeforeTheCallUnwinds) {
  Recorder debugger(unicorn());
  // 50 ms ends the kForever case, which never halts for the debugger on its own.
  phone.cpu.set_time_limit(std::chrono::milliseconds(50));
  struct Case {
    Procedure procedure;
    std::uint32_t argument;
    bool interrupt;
    Debugging::Halt halt;
    const char* fault;
  };
  const Case cases[] = {
      {kWriteTo, 0x50000000, false, Debugging::Halt::bad_access, "write to 0x50000000"},
      {kUndefined, 0, false, Debugging::Halt::bad_instruction, "undefined instruction"},
      // Interrupted, then let run on: the time limit still ends an endless loop, which is no halt of its own.
      {kForever, 0, true, Debugging::Halt::interrupt, "does not return"},
  };
  for (const Case& c : cases) {
    debugger.halts.clear();
    debugger.interrupt = c.interrupt;
    // rfind(prefix, 0) == 0 tests that the fault text starts with the expected prefix.
    EXPECT_EQ(fault_of(c.procedure, {c.argument}).rfind(c.fault, 0), 0u) << c.fault;
    ASSERT_EQ(debugger.halts.size(), 1u) << c.fault;
    EXPECT_EQ(debugger.halts[0].first, c.halt) << c.fault;
    // The halt's pc is no lower than the block, so it points into the image, not into the
    // firmware.
    EXPECT_GE(debugger.halts[0].second, kBlockBase) << c.fault;
  }
}

TEST_P(ArmProcessor, ServicesAnswerInsideTheEmulatorOrWithItStoppedAlike) {
  constexpr Address kStoppedRoutine = kFirmwareRoutine + 4;
  // The flag chooses how the routine is answered: kFirmwareRoutine inside the emulator,
  // kStoppedRoutine with it stopped.
  phone.cpu.add_firmware_code(kFirmwareRoutine, false);
  phone.cpu.add_firmware_code(kStoppedRoutine, true);
  std::vector<std::uint64_t> instructions;
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "inside");
    phone.interrupts.clear();
    phone.routines.clear();
    // Lists both interrupt numbers, so with stopped set both services are answered with the
    // processor stopped.
    phone.calling_back = stopped ? std::set<unsigned>{0x42, 0x8014} : std::set<unsigned>{};
    const Address routine = stopped ? kStoppedRoutine : kFirmwareRoutine;
    const std::uint64_t before = phone.cpu.instructions(code);
    EXPECT_EQ(call(kThumbInterrupt, {21}), 42u);
    EXPECT_EQ(call(kArmInterrupt, {4}), 8u);
    EXPECT_EQ(phone.interrupts, (std::vector<unsigned>{0x42, 0x8014}));
    EXPECT_EQ(call(kCallFirmware, {routine}), 106u);
    // Bit 0 set makes the branch enter the routine as Thumb; the routine is still found and
    // answered alike.
    EXPECT_EQ(call(kCallFirmware, {routine | 1}), 106u) << "entered with branch-and-exchange in Thumb";
    EXPECT_EQ(phone.routines, (std::vector<Address>{routine, routine}));
    instructions.push_back(phone.cpu.instructions(code) - before);
  }
  // Answering with the processor stopped must not add or lose counted instructions.
  EXPECT_EQ(instructions[0], instructions[1]) << "the same instructions counted either way";
}

TEST_P(ArmProcessor, FirmwareCallsBackIntoTheImageAndFaultsUnwindLevelByLevel) {
  phone.calling_back = {0x42};
  // nested(10) triggers swi 0x42, answered by six_arguments(10, 0, 0, 0, 0, 1) = 16, and nested
  // adds 1 to give 17.
  phone.on_interrupt = [&](unsigned) { return call(kSixArguments, {phone.cpu.argument(0), 0, 0, 0, 0, 1}); };
  EXPECT_EQ(call(kNested, {10}), 17u) << "the interrupted level's registers come back after the inner call";

  // The inner call's fault unwinds through the service and the outer call, keeping its text
  // unchanged.
  phone.on_interrupt = [&](unsigned) { return call(kWriteTo, {0x10}); };
  EXPECT_EQ(fault_of(kNested, {1}), "write to 0x00000010, outside the phone's memory");
  EXPECT_EQ(phone.cpu.depth(), 0);

  for (bool stopped : {false, true}) {
    phone.calling_back = stopped ? std::set<unsigned>{0x42} : std::set<unsigned>{};
    // The thrown Fault passes through both the stopped path and the emulator's hook.
    phone.on_interrupt = [&](unsigned) -> std::uint32_t { throw Fault{"service misused"}; };
    EXPECT_EQ(fault_of(kNested, {1}), "service misused") << "thrown inside the emulator's hook too";
    phone.on_interrupt = nullptr;
    // nested(4): the default answer 8 plus 1.
    EXPECT_EQ(call(kNested, {4}), 9u) << "the processor runs on after a fault";
  }
}

TEST_P(ArmProcessor, AServiceAnsweredInsideTheEmulatorCannotCallTheImage) {
  // calling_back is empty here, so the service is answered inside the hook and may not call the
  // image.
  phone.on_interrupt = [&](unsigned) { return call(kSixArguments, {1, 0, 0, 0, 0, 0}); };
  EXPECT_EQ(fault_of(kNested, {1}), "service 0x42 calls image code while answered inside the emulator's hook");
  EXPECT_EQ(phone.cpu.depth(), 0);
  phone.on_interrupt = nullptr;
  EXPECT_EQ(call(kNested, {4}), 9u);
}

TEST_P(ArmProcessor, FaultsStopTheCallNotTheEmulator) {
  // Ends kForever and kAskForever, whose loops never return.
  phone.cpu.set_time_limit(std::chrono::milliseconds(50));
  struct Case {
    Procedure procedure;
    std::uint32_t argument;
    const char* fault;
  } cases[] = {
      {kWriteTo, 0x50000000, "write to 0x50000000, outside the phone's memory"},
      {kUndefined, 0, "undefined instruction at "},
      {kRecurse, 100, "stack overflow"},
      {kCallFirmware, 0xA8100000, "jump to undeclared address 0xA8100000"},
      {kCallFirmware, 0, "jump to undeclared address 0x00000000"},  // a null procedure
      {kCallFirmware, 1, "jump to undeclared address 0x00000001"},
      {kCallFirmware, kStacksBase + 0x41, "jump to undeclared address 0xAC000041"},  // mapped, but no code
      {kForever, 0, "does not return (endless loop?)"},
      // Services answered inside the emulator's hook, the image never stopping for them.
      {kAskForever, 0, "does not return (endless loop?)"},
      {kAskForever, kFirmwareRoutine, "does not return (endless loop?)"},
  };
  // Declares the routine that kAskForever calls endlessly in its second case.
  phone.cpu.add_firmware_code(kFirmwareRoutine, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // On failure the call runs again to show the fault text it actually gave.
    EXPECT_EQ(fault_of(c.procedure, {c.argument}).rfind(c.fault, 0), 0u) << fault_of(c.procedure, {c.argument});
  }
  // recurse(3) = 3 + 2 + 1; the emulator runs on after every fault above.
  EXPECT_EQ(call(kRecurse, {3}), 6u);
}

TEST_P(ArmProcessor, ImagesCannotChangeTheProcessorsSetupForTheCallsAfterThem) {
  constexpr std::uint32_t kUserMode = 0x10;  // ARM state, interrupts enabled, flags clear
  EXPECT_EQ(call(kStateRegister, {0}), kUserMode);
  // seize_processor sets every flag and asks for supervisor mode with interrupts masked; & 0xFF
  // drops the flags, and the low byte must still read user mode.
  EXPECT_EQ(call(kSeizeProcessor, {0}) & 0xFF, kUserMode) << "neither the mode nor the interrupt masks change";
  // The next call starts with the flags clear again.
  EXPECT_EQ(call(kStateRegister, {0}), kUserMode) << "the flags the last call set are gone";

  constexpr std::uint32_t kMmu = 1, kAlignment = 2, kBigEndian = 0x80;
  struct Case {
    Procedure procedure;
    std::uint32_t value;
    const char* fault;
  } cases[] = {
      {kWriteSystemControl, kMmu | kAlignment | kBigEndian, "writes the processor's system control register at "},
      {kWriteTranslationBase, kStacksBase, "writes the processor's translation table base at "},
      {kWriteDomains, 0, "writes the processor's domain access control at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const std::string fault = fault_of(c.procedure, {c.value});
    // The write is the procedure's first instruction and these are ARM procedures, so the fault
    // names the entry itself.
    EXPECT_EQ(fault, c.fault + hex(procedures[c.procedure], 8));
    // Were the memory translated or big endian now, the code or the arguments on the stack would read otherwise.
    EXPECT_EQ(call(kSixArguments, {1, 2, 3, 4, 5, 6}), 91u);
    EXPECT_EQ(call(kStateRegister, {0}), kUserMode);
  }
}

TEST_P(ArmProcessor, FreedCodeNeverRunsAgain) {
  // After retirement, running any instruction in the span faults.
  phone.cpu.retire_code(code);
  EXPECT_EQ(fault_of(kSixArguments, {1, 2, 3, 4, 5, 6}).rfind("instruction of a freed image", 0), 0u);
  // The same memory placed anew is live code again.
  place_arm_image(image, file, block, kBlockBase);
  phone.cpu.add_code(kBlockBase, kBlockBase + image.span);
  EXPECT_EQ(call(kSixArguments, {1, 0, 0, 0, 0, 0}), 1u);
}

TEST_P(ArmProcessor, InstructionsTheArm926HasNotAreUndefinedAtTheirOwnAddress) {
  for (Procedure p : {kArmReverse, kArmExtend, kArmExclusiveLoad, kArmReadIdentity, kThumbReverse, kThumbExtend,
                      kThumbInterruptsOff, kArmNeverInterrupt}) {
    SCOPED_TRACE(p);
    // Each of these has its refused instruction first, so the fault address is the entry with bit
    // 0 cleared.
    EXPECT_EQ(fault_of(p, {0}), "undefined instruction at " + hex(procedures[p] & ~1u, 8));
  }
  // arm_skipped runs conditional instructions that never execute, then returns 7.
  EXPECT_EQ(call(kArmSkipped, {0}), 7u) << "one whose condition fails is no instruction";
  // The p14 read replaces r0, so argument 5 comes back as 0.
  EXPECT_EQ(call(kArmReadDebug, {5}), 0u) << "the debug unit's identity is the one coprocessor register user mode reads";
  EXPECT_EQ(call(kSixArguments, {1, 0, 0, 0, 0, 0}), 1u);
}

TEST_P(ArmProcessor, AStrayAccessStopsTheImageAtItsInstruction) {
  constexpr Address kFirmwareOnly = 0xA0300000;
  // Readable but not writable by the image, so a store here faults as firmware memory.
  phone.cpu.map(kFirmwareOnly, 4096, PhoneCpu::Use::read);
  struct Case {
    Address at;
    const char* fault;
  } cases[] = {
      {0x50000000, "write to 0x50000000, outside the phone's memory"},
      {kFirmwareOnly, "write to 0xA0300000, the firmware's own memory"},
      {kStacksBase + PhoneCpu::kPageSize, "stack overflow"},  // the deepest stack's guard
      {kBlockBase + 64 * 1024 - 2, "write to 0xA8010000, outside the phone's memory"},  // half in the block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    phone.interrupts.clear();
    const std::uint64_t before = phone.cpu.instructions(code);
    EXPECT_EQ(fault_of(kStoreThenAsk, {c.at}), c.fault);
    // store_then_ask's swi comes after the store, so no interrupt shows that execution stopped at
    // the store.
    EXPECT_TRUE(phone.interrupts.empty()) << "the image ran on past the store";
    // The 1000-round loop after the store would far exceed 100 instructions.
    EXPECT_LT(phone.cpu.instructions(code) - before, 100u) << "the image ran on past the store";
  }
  // Each call's frame lies below the last: past the stack's guard the recursion would go on in the next stack.
  const std::uint64_t before = phone.cpu.instructions(code);
  // 1000 frames of 512 bytes go past the stack's guard; the fault must come there rather than
  // after running on into the next stack.
  EXPECT_EQ(fault_of(kRecurse, {1000}), "stack overflow");
  EXPECT_LT(phone.cpu.instructions(code) - before, 1000u) << "the recursion ran on past its stack";
}

// Both engines run the same calls to the same results and count the same instructions for them: a Thumb BL pair
// is two, a firmware routine or the return none.
TEST(ArmEngines, RunTheSameCallsToTheSameResultsAndInstructionCounts) {
  struct Call {
    Procedure procedure;
    std::vector<std::uint32_t> arguments;
  };
  const std::vector<Call> calls = {
      {kSixArguments, {1, 2, 3, 4, 5, 6}}, {kThumbInterrupt, {21}}, {kArmInterrupt, {4}}, {kNested, {10}},
      {kCallFirmware, {kFirmwareRoutine}}, {kCallFirmware, {kFirmwareRoutine | 1}}, {kRecurse, {20}},
      {kStateRegister, {0}}, {kSeizeProcessor, {0}}, {kArmSkipped, {0}}, {kNested, {3}},
  };
  std::vector<std::pair<std::uint32_t, std::uint64_t>> seen[2];
  for (Engine engine : {Engine::unicorn, Engine::dynarmic}) {
    Phone phone(engine);
    // The routine is declared before the probe is placed, as the ArmProcessor tests do.
    phone.cpu.add_firmware_code(kFirmwareRoutine, false);
    PlacedProbe probe(phone.cpu);
    auto& results = seen[engine == Engine::dynarmic];
    for (const Call& c : calls) {
      // The last call's service runs image code: the firmware calls back into the image.
      if (&c == &calls.back()) {
        phone.calling_back = {0x42};
        phone.on_interrupt = [&](unsigned) {
          return phone.cpu.call(probe.procedures[kSixArguments], std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6});
        };
      }
      const std::uint32_t result = phone.cpu.call(probe.procedures[c.procedure], c.arguments);
      // Records the running total after each call, so any per-call difference between the engines
      // shows.
      results.push_back({result, phone.cpu.instructions(probe.code)});
    }
  }
  EXPECT_EQ(seen[0], seen[1]);
}

// ---- the loader's refusals

void patch(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
  // Writes the first `size` bytes of value's representation; on a little-endian host those are the
  // low bytes, as the ELF fields store them.
  std::memcpy(bytes.data() + at, &value, size);
}

TEST(ArmImageFile, RefusesWhatItCannotPlace) {
  const std::vector<std::uint8_t> good = probe_file();
  ASSERT_GT(good.size(), 52u);
  std::uint32_t phoff = 0;
  // e_phoff, the program header table's offset in the ELF32 header; the segment cases patch fields
  // of its first entry.
  std::memcpy(&phoff, good.data() + 28, 4);
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* why;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "not an ELF image"},
      {"truncated", [](auto& b) { b.resize(600); }, "truncated"},
      {"64-bit", [](auto& b) { b[4] = 2; }, "not a little-endian 32-bit ARM image"},
      {"another machine", [](auto& b) { patch(b, 18, 3, 2); }, "not a little-endian 32-bit ARM image"},
      {"fixed address", [](auto& b) { patch(b, 16, 2, 2); }, "not a position-independent image"},
      {"a huge segment", [&](auto& b) { patch(b, phoff + 20, 64u << 20, 4); }, "does not fit in the phone's memory"},
      {"a segment past the file", [&](auto& b) { patch(b, phoff + 4, 0x7FFFFFF0, 4); }, "truncated segment"},
      {"an interpreter", [&](auto& b) { patch(b, phoff, 3, 4); }, "a segment the loader does not take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = good;
    c.spoil(bytes);
    ArmImageFile image;
    std::string why;
    EXPECT_FALSE(read_arm_image(bytes, image, why));
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    // A refused file leaves the image's span at 0.
    EXPECT_EQ(image.span, 0u);
  }
}

TEST(ArmImageFile, RefusesRelocationsItDoesNotTake) {
  std::vector<std::uint8_t> bytes = probe_file();
  ArmImageFile image;
  std::string why;
  ASSERT_TRUE(read_arm_image(bytes, image, why)) << why;
  // The first relocation as the file holds it: where it applies, then its type.
  std::uint8_t entry[8] = {0, 0, 0, 0, 0x17, 0, 0, 0};
  // r_offset is a link address: link_base plus the offset that the loader keeps.
  const std::uint32_t first = image.link_base + image.relocations[0].block_offset;
  std::memcpy(entry, &first, 4);
  // The entry is located by its raw bytes in the file, so its type byte can be changed in place.
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(entry), std::end(entry));
  ASSERT_NE(at, bytes.end());
  at[4] = 28;  // a branch relocation: resolved at link time, never by a loader
  EXPECT_FALSE(read_arm_image(bytes, image, why));
  EXPECT_EQ(why, "relocation of type 28, which the loader does not take");
}

}  // namespace
}  // namespace phonesim::arm
