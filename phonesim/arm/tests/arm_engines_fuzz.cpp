// Both engines of the phone's processor run the same code from the same start: the result, the fault, the
// registers, the instructions counted, the firmware calls made and every byte the code wrote must come out alike.
// Two emulators that differ are a fault of one of them. The first byte picks ARM or Thumb state; the rest is code.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "phonesim/arm/arm_cpu.h"
#include "phonesim/arm/dynarmic_cpu.h"

namespace {

using namespace phonesim::arm;

constexpr Address kBlock = 0xA8000000;
constexpr std::uint32_t kBlockSize = 64 * 1024;
constexpr Address kStacks = 0xAC000000;
constexpr Address kRoutine = 0xA0123450;
constexpr std::size_t kLongestCode = 4096;

struct Outcome {
  std::string fault;
  std::uint32_t result = 0;
  std::vector<std::uint32_t> registers;
  std::uint64_t instructions = 0;
  std::vector<std::uint32_t> calls;  // each firmware call: its number or address, then its first argument
  std::vector<std::uint8_t> data;
  bool operator==(const Outcome&) const = default;
};

// The firmware both engines see: answers that depend on what the code asked, so that a wrong argument shows.
class Firmware : public FirmwareCallHandler {
 public:
  PhoneCpu* cpu = nullptr;
  std::vector<std::uint32_t> calls;
  std::uint32_t software_interrupt(unsigned number) override {
    calls.insert(calls.end(), {number, cpu->argument(0)});
    return cpu->argument(0) * 3 + number;
  }
  std::uint32_t firmware_code(Address address) override {
    calls.insert(calls.end(), {address, cpu->argument(0)});
    return cpu->argument(0) + 7;
  }
  bool runs_image_code(unsigned) override { return false; }
};

template <class Engine>
Outcome run(bool thumb, const std::uint8_t* code, std::size_t size) {
  Firmware firmware;
  Engine engine(firmware, kStacks);
  firmware.cpu = &engine;
  engine.set_time_limit(std::chrono::milliseconds(50));
  engine.add_firmware_code(kRoutine, false);
  std::uint8_t* block = engine.map(kBlock, kBlockSize);
  std::memcpy(block, code, size);
  // The data after the code's page holds its own offsets, so that loads from it differ from each other.
  constexpr std::uint32_t kCodePages = PhoneCpu::kPageSize;
  for (std::uint32_t at = kCodePages; at + 4 <= kBlockSize; at += 4) std::memcpy(block + at, &at, 4);
  const int id = engine.add_code(kBlock, kBlock + kCodePages);
  engine.seal_code(id, "Fuzz", kBlock, kBlock + kCodePages);
  const std::uint32_t arguments[] = {kBlock + kCodePages, kBlock + 0x8000, 7, 0x80000001u, kRoutine, 0xFFFFFFF0u};
  Outcome outcome;
  try {
    outcome.result = engine.call(kBlock | (thumb ? 1 : 0), arguments);
    for (int r = 0; r < 15; ++r) outcome.registers.push_back(engine.core_register(r));
    outcome.instructions = engine.instructions(id);
  } catch (const phonesim::Fault& fault) {
    // What a faulted call leaves is told by its fault line alone. The engines' registers then differ (dynarmic
    // writes a load's base back before the load faults, where the ARM926 restores it; its pc may stand an
    // instruction on), and so do their counts of the block the fault cut short (unicorn counts it whole, dynarmic
    // not at all).
    outcome.fault = fault.what;
  }
  outcome.calls = std::move(firmware.calls);
  outcome.data.assign(block + kCodePages, block + kBlockSize);
  return outcome;
}

bool timed_out(const Outcome& outcome) { return outcome.fault.find("does not return") != std::string::npos; }

// Differences known and told, left out here until the engines are mended: Thumb code holding
// - CBZ or CBNZ (ARMv6T2), which the ARM926 lacks: unicorn runs them, dynarmic refuses them;
// - half of a BL or BLX pair alone, which ARMv5TE defines (a prefix sets lr, a suffix branches from it): unicorn
//   refuses a lone prefix, dynarmic refuses a lone suffix and reads a prefix with the next half as one 32-bit
//   instruction of ARMv6T2;
// - an encoding the manual leaves unpredictable (a base register in the list a store writes back, a register
//   offset of pc): dynarmic refuses them all, unicorn runs some. A call dynarmic refuses where unicorn ran on is
//   left out (see refused_where_unicorn_ran).
bool known_difference(bool thumb, const std::uint8_t* code, std::size_t size) {
  if (!thumb) return false;
  for (std::size_t at = 0; at + 2 <= size; at += 2) {
    const unsigned half = code[at] | code[at + 1] << 8;
    const unsigned next = at + 4 <= size ? (code[at + 2] | code[at + 3] << 8) : 0;
    const bool compare_branch = (half & 0xF500u) == 0xB100u;
    const bool prefix = (half & 0xF800u) == 0xF000u;
    const bool suffix = (half & 0xF800u) == 0xF800u || (half & 0xF800u) == 0xE800u;
    const bool paired = prefix && ((next & 0xF800u) == 0xF800u || (next & 0xF800u) == 0xE800u);
    if (compare_branch || (prefix && !paired) || suffix) return true;
    if (paired) at += 2;
  }
  return false;
}

bool refused_where_unicorn_ran(const Outcome& reference, const Outcome& recompiled) {
  constexpr char kRefused[] = "undefined instruction at ";
  return recompiled.fault.rfind(kRefused, 0) == 0 && reference.fault != recompiled.fault;
}

void show(const char* engine, const Outcome& o) {
  std::fprintf(stderr, "%s: fault \"%s\", result 0x%08x, %llu instructions, %zu firmware calls\n", engine,
               o.fault.c_str(), o.result, static_cast<unsigned long long>(o.instructions), o.calls.size() / 2);
  for (std::size_t r = 0; r < o.registers.size(); ++r) std::fprintf(stderr, " r%zu=%08x", r, o.registers[r]);
  std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > kLongestCode + 1) return 0;
  const bool thumb = data[0] & 1;
  if (known_difference(thumb, data + 1, size - 1)) return 0;
  const Outcome reference = run<ArmCpu>(thumb, data + 1, size - 1);
  const Outcome recompiled = run<DynarmicCpu>(thumb, data + 1, size - 1);
  // An endless loop stops at a time, not at an instruction: the counts and the data are the clock's.
  if (timed_out(reference) || timed_out(recompiled)) return 0;
  if (reference == recompiled || refused_where_unicorn_ran(reference, recompiled)) return 0;
  show("unicorn", reference);
  show("dynarmic", recompiled);
  if (reference.data != recompiled.data) std::fprintf(stderr, "the data written differ\n");
  if (reference.calls != recompiled.calls) std::fprintf(stderr, "the firmware calls differ\n");
  std::abort();
}
