// The profile and the coverage map of images the ARM processor runs: counts equal to the processor's own, calls
// with their counts and inclusive costs, inlined code under its own name, lines that never ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "phonesim/arm/arm_image.h"
#include "phonesim/profile/recorder.h"
#include "phonesim/profile/writers.h"

namespace phonesim::profile {
namespace {

using arm::Address;

// kStacksBase goes to the processor's constructor. 256 KiB are mapped at kHeapBase on
// construction, and kSecondCopy lies 0x10000 into them, so both copies of the probe go into mapped
// memory.
constexpr Address kStacksBase = 0xAC000000;
constexpr Address kHeapBase = 0xA8000000;
constexpr Address kSecondCopy = 0xA8010000;
// Indices into the probe's procedures table, in its order; place() reads entries 0 through kSeek.
enum Procedure { kCaller, kNeverCalled, kSeek };

// Every firmware request gets zero or false.
class Firmware : public arm::FirmwareCallHandler {
 public:
  std::uint32_t software_interrupt(unsigned) override { return 0; }
  std::uint32_t firmware_code(Address) override { return 0; }
  bool runs_image_code(unsigned) override { return false; }
};

// An image placed like the loader places it, with the recorder told.
struct Placed {
  int code;
  Address base;
  std::vector<Address> procedures;
};

class Profile : public ::testing::Test {
 protected:
  // The recorder is the processor's watcher, so every block the processor runs reaches it.
  Profile() : recorder(cpu) {
    cpu.map(kHeapBase, 256 * 1024);
    cpu.set_watcher(&recorder);
  }
  // The probe's main returns the address of its procedures table, and each entry read from it is a
  // phone address in this copy.
  Placed place(const char* path, const std::string& name, Address base) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    arm::ArmImageFile image;
    std::string why;
    EXPECT_TRUE(arm::read_arm_image(file, image, why)) << path << ": " << why;
    arm::place_arm_image(image, file, cpu.host(base, image.span), base);
    Placed placed{cpu.add_code(base, base + image.span), base, {}};
    recorder.placed(placed.code, name, path, base, image.link_base, image.span);
    const std::uint32_t none[2] = {0, 0};
    const Address table = cpu.call(base + image.main, none);
    for (int i = 0; i <= kSeek; ++i) {
      std::uint32_t address;
      std::memcpy(&address, cpu.host(table + 4 * i, 4), 4);
      placed.procedures.push_back(address);
    }
    return placed;
  }
  std::string callgrind() const {
    std::ostringstream out;
    write_callgrind(recorder, "test", out);
    return out.str();
  }
  std::string lcov() const {
    std::ostringstream out;
    write_lcov(recorder, out);
    return out.str();
  }

  // Declared in this order because members are built in order: the processor needs the firmware,
  // and the recorder needs the processor.
  Firmware firmware;
  arm::ArmCpu cpu{firmware, kStacksBase};
  Recorder recorder;
};

// Returns zero where no compiled function has the name, which the tests assert against.
std::uint32_t entry_of(const Recorder::Image& image, const std::string& name) {
  for (const Function& f : image.lines->functions())
    if (f.name == name) return f.entry;
  return 0;
}

// The instructions run inside the function that begins at `entry`.
std::uint64_t cost_in(const Recorder::Image& image, std::uint32_t entry) {
  const auto [begin, end] = image.lines->extent(entry);
  std::uint64_t sum = 0;
  for (const auto& [at, count] : image.slots())
    if (at >= begin && at < end) sum += count;
  return sum;
}

// Sums one field of the calls into `entry` over all their call sites, through a pointer to member.
std::uint64_t calls_to(const Recorder::Image& image, std::uint32_t entry, std::uint64_t Recorder::Call::*field) {
  std::uint64_t sum = 0;
  for (const auto& [where, call] : image.calls)
    if (where.second == entry) sum += call.*field;
  return sum;
}

// The line of the probe's source that holds `marker`.
int line_of(const std::string& marker) {
  // Lines count from 1; returns zero where no line holds the marker.
  std::ifstream in(PROFILE_PROBE_C);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number)
    if (line.find(marker) != std::string::npos) return number;
  return 0;
}

TEST_F(Profile, CountsWhatTheProcessorCountsAndTheCallsBetweenFunctions) {
  const Placed first = place(PROFILE_PROBE_ELF, "Probe", kHeapBase);
  const Placed second = place(PROFILE_PROBE_ELF, "Probe", kSecondCopy);
  const std::uint32_t ten[1] = {10}, five[1] = {5};
  // caller(10) sums leaf(i) + leaf(i + 1) = 6i + 5 over i from 0 to 9: 6 × 45 + 50 = 320.
  EXPECT_EQ(cpu.call(first.procedures[kCaller], ten), 320u);
  cpu.call(second.procedures[kCaller], five);

  // Both copies share one record, and its total must match the processor's counts for both code
  // ranges.
  ASSERT_EQ(recorder.images().size(), 1u) << "two starts of one image are one image";
  const Recorder::Image& image = recorder.images()[0];
  EXPECT_EQ(image.total(), cpu.instructions(first.code) + cpu.instructions(second.code));

  // `twice`, inlined, calls leaf twice a round: 30 calls over both copies, at two call sites; leaf calls nothing,
  // so the calls' inclusive cost is all its instructions.
  const std::uint32_t leaf = entry_of(image, "leaf");
  ASSERT_NE(leaf, 0u);
  EXPECT_EQ(calls_to(image, leaf, &Recorder::Call::count), 30u);
  // caller(10) and caller(5) run 10 + 5 rounds of two calls each; leaf calls nothing, so the
  // inclusive costs together equal every instruction run in leaf.
  EXPECT_EQ(calls_to(image, leaf, &Recorder::Call::inclusive), cost_in(image, leaf));

  const std::string profile = callgrind();
  EXPECT_NE(profile.find("# image Probe " + std::to_string(image.total()) + "\n"), std::string::npos) << profile;
  EXPECT_NE(profile.find("\nfn=twice [inlined into caller]\n"), std::string::npos) << profile;
  EXPECT_TRUE(std::regex_search(profile, std::regex("\ncfn=leaf\ncalls=[0-9]+ 0x[0-9A-F]{8} [0-9]+\n")));
  EXPECT_NE(profile.find("\nsummary: " + std::to_string(image.total()) + "\n"), std::string::npos);
}

TEST_F(Profile, ALoopBackToAFunctionsFirstInstructionIsNoCall) {
  const Placed placed = place(PROFILE_PROBE_ELF, "Probe", kHeapBase);
  constexpr Address kText = 0xA0200000;
  // Ten bytes include the terminating zero; the brace is at index 8, so each call returns 8.
  std::memcpy(cpu.map(kText, 4096), "abcdefgh{", 10);
  const std::uint32_t text[1] = {kText};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cpu.call(placed.procedures[kSeek], text), 8u);
  const Recorder::Image& image = recorder.images()[0];
  const std::uint32_t to_brace = entry_of(image, "to_brace");
  ASSERT_NE(to_brace, 0u);
  // to_brace branches back to its entry on each round of its loop, yet three calls still count as
  // three.
  EXPECT_EQ(calls_to(image, to_brace, &Recorder::Call::count), 3u);
  EXPECT_EQ(calls_to(image, to_brace, &Recorder::Call::inclusive), cost_in(image, to_brace));
}

TEST_F(Profile, CoverageGivesEveryLineAndFunctionWithTheTimesItRan) {
  const Placed placed = place(PROFILE_PROBE_ELF, "Probe", kHeapBase);
  const std::uint32_t three[1] = {3};
  // caller(3) calls leaf six times and never_called not at all; the map counts entries at each
  // function's entry slot.
  cpu.call(placed.procedures[kCaller], three);
  const std::string map = lcov();
  EXPECT_NE(map.find("TN:Probe\nSF:" PROFILE_PROBE_C "\n"), std::string::npos) << map;
  EXPECT_NE(map.find("FNDA:6,leaf\n"), std::string::npos) << map;
  EXPECT_NE(map.find("FNDA:1,caller\n"), std::string::npos) << map;
  EXPECT_NE(map.find("FNDA:0,never_called\n"), std::string::npos) << map;
  // The line marked in never_called must appear with a count of zero.
  EXPECT_NE(map.find("DA:" + std::to_string(line_of("// never runs")) + ",0\n"), std::string::npos) << map;
  // The loop's line counts its rounds, not its instructions.
  EXPECT_TRUE(std::regex_search(map, std::regex("\nDA:" + std::to_string(line_of("sum += twice")) + ",[34]\n")))
      << map;
}

// A debugger that halts at a breakpoint inside a block: the rest of the block runs later as a block of its own.
class HaltEverywhere : public arm::Debugging {
 public:
  bool halted(Halt) override { return false; }
  bool interrupted() override { return false; }
};

TEST_F(Profile, HaltsInsideABlockLeaveTheCountsAsTheProcessorHasThem) {
  const Placed placed = place(PROFILE_PROBE_ELF, "Probe", kHeapBase);
  HaltEverywhere debugger;
  cpu.set_debugging(&debugger);
  // Two bytes past caller's entry, inside its first block, which then runs in two parts.
  ASSERT_TRUE(cpu.add_breakpoint((placed.procedures[kCaller] & ~1u) + 2));
  const std::uint32_t four[1] = {4};
  cpu.call(placed.procedures[kCaller], four);
  cpu.set_debugging(nullptr);
  // The total must still equal the processor's own count.
  EXPECT_EQ(recorder.images()[0].total(), cpu.instructions(placed.code));
}

TEST_F(Profile, AnImageWithoutDebugInformationIsCountedByAddressWithOneWarning) {
  testing::internal::CaptureStderr();
  // The second placement of the same image reuses its record, so only one warning line is written.
  const Placed first = place(CPU_PROBE_ELF, "Bare", kHeapBase);
  const Placed second = place(CPU_PROBE_ELF, "Bare", kSecondCopy);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
  EXPECT_NE(warnings.find("no debug information"), std::string::npos) << warnings;

  const std::uint64_t total = cpu.instructions(first.code) + cpu.instructions(second.code);
  EXPECT_EQ(recorder.images()[0].total(), total);
  EXPECT_NE(callgrind().find("# image Bare " + std::to_string(total)), std::string::npos);
  // Without lines, instructions are counted under the symbol that holds them, here main.
  EXPECT_TRUE(std::regex_search(callgrind(), std::regex("\nfn=main\n0x[0-9A-F]{8} 0 [0-9]+\n"))) << callgrind();
  // write_lcov skips an image without lines, so the map is empty.
  EXPECT_EQ(lcov(), "") << "no lines to cover";
}

}  // namespace
}  // namespace phonesim::profile
