// The phone's door and last procedure, run on the phone's processor from the firmware's side: every service
// reaches the firmware under its own number with its arguments where the procedure call standard puts them, the
// free routine gets the image start and returns straight to the firmware, and entry addresses choose their state.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "phonesim/arm/arm_cpu.h"
#include "phonesim/arm/arm_image.h"

namespace {

using phonesim::arm::Address;

constexpr Address kBlock = 0xA8000000;
constexpr Address kStacks = 0xAC000000;
// The test's own firmware: the free routine and two entry points.
constexpr Address kFreeRoutine = 0xA0300100;
constexpr Address kArmEntry = 0xA0300200;
constexpr Address kThumbEntry = 0xA0300300;
constexpr std::uint32_t kThumbBit = 1u << 5;  // in CPSR
constexpr int kSp = 13, kLr = 14, kCpsr = 16;

std::uint32_t answer(unsigned number) { return number == 0x8015 ? kFreeRoutine : number * 2; }

struct Call {
  unsigned number;
  std::uint32_t words[8];  // r0-r3, then the caller's stack
  std::uint32_t sp;
};

struct Visit {
  std::uint32_t r0, lr, sp, cpsr;
};

// Where the probe's main puts what the test enters and reads.
enum Entry { kDoor, kEnter, kWork, kKiller, kKillerAfter, kWorked, kEntries };

// The probe placed as the loader places an image, with a firmware that records what reaches it. The free routine
// retires the image's code, so an instruction of the image run after it is a fault.
class DoorPhone : public phonesim::arm::FirmwareCallHandler {
 public:
  DoorPhone() {
    std::ifstream in(DOOR_PROBE, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    phonesim::arm::ArmImageFile image;
    std::string why;
    if (!read_arm_image(file, image, why)) throw std::runtime_error(std::string(DOOR_PROBE) + ": " + why);
    place_arm_image(image, file, cpu.map(kBlock, image.span), kBlock);
    code_ = cpu.add_code(kBlock, kBlock + image.span);
    for (Address a : {kFreeRoutine, kArmEntry, kThumbEntry}) cpu.add_firmware_code(a, false);
    const Address table = call(kBlock + image.main);
    for (int i = 0; i < kEntries; ++i) entries_[i] = word(table + 4 * i);
  }

  std::uint32_t call(Address procedure, std::vector<std::uint32_t> arguments = {}) {
    return cpu.call(procedure, arguments);
  }
  std::uint32_t enter(Entry e, std::vector<std::uint32_t> arguments = {}) { return call(entries_[e], arguments); }
  Address entry(Entry e) const { return entries_[e]; }
  std::uint32_t word(Address address) const {
    std::uint32_t value;
    std::memcpy(&value, cpu.host(address, 4), 4);
    return value;
  }

  std::uint32_t software_interrupt(unsigned number) override {
    Call c{number, {}, cpu.core_register(kSp)};
    for (unsigned i = 0; i < 8; ++i) c.words[i] = cpu.argument(i);
    calls.push_back(c);
    return answer(number);
  }
  bool runs_image_code(unsigned) override { return false; }
  std::uint32_t firmware_code(Address address) override {
    visits[address] = {cpu.argument(0), cpu.core_register(kLr), cpu.core_register(kSp), cpu.core_register(kCpsr)};
    if (address == kFreeRoutine) cpu.retire_code(code_);
    return address == kArmEntry ? 7 : address == kThumbEntry ? 9 : 0;
  }

  phonesim::arm::ArmCpu cpu{*this, kStacks};
  std::vector<Call> calls;
  std::map<Address, Visit> visits;

 private:
  int code_ = -1;
  Address entries_[kEntries] = {};
};

TEST(DoorArm, EveryServiceGetsItsNumberAndArgumentsInRegistersThenOnTheStack) {
  DoorPhone phone;
  phone.calls.clear();
  const std::uint32_t sum = phone.enter(kDoor);
  ASSERT_EQ(phone.calls.size(), 10u);
  std::uint32_t expected_sum = 0;
  for (unsigned count = 0; count <= 8; ++count) {
    SCOPED_TRACE("a service with " + std::to_string(count) + " arguments");
    const Call& call = phone.calls[count];
    EXPECT_EQ(call.number, count + 1);
    const std::uint32_t first = 10 * count + 1;  // the probe's arguments: 11, 21 22, 31 32 33, ...
    for (unsigned i = 0; i < count; ++i) EXPECT_EQ(call.words[i], first + i) << "argument " << i;
    EXPECT_EQ(call.sp % 8, 0u) << "the stack is aligned to eight bytes at the interrupt";
    expected_sum += answer(count + 1);
  }
  EXPECT_EQ(phone.calls[9].number, 0x8015u) << "a slot is the service 0x8000 + n";
  expected_sum += kFreeRoutine;
  EXPECT_EQ(sum, expected_sum) << "each answer comes back in r0";
}

TEST(DoorArm, KillerHandsTheImageStartToTheFreeRoutineWhichReturnsToTheFirmware) {
  for (const Entry last : {kKiller, kKillerAfter}) {
    SCOPED_TRACE(last == kKiller ? "Killer" : "KillerAfter");
    DoorPhone phone;
    const Address worked = phone.entry(kWorked);
    const std::uint32_t worked_before = phone.word(worked);
    phone.calls.clear();
    // A fault here: an instruction of the freed image ran after the free routine.
    EXPECT_NO_THROW(phone.enter(last, {last == kKillerAfter ? phone.entry(kWork) : 0}));
    ASSERT_TRUE(phone.visits.count(kFreeRoutine)) << "the free routine was not entered";
    const Visit& free = phone.visits.at(kFreeRoutine);
    EXPECT_EQ(free.r0, kBlock) << "the image start is the free routine's argument";
    EXPECT_FALSE(free.lr >= kBlock && free.lr < kBlock + 0x10000) << "the free routine would return into the image";
    ASSERT_FALSE(phone.calls.empty());
    EXPECT_EQ(free.sp, phone.calls.back().sp) << "a frame of the image is left on the stack";
    EXPECT_EQ(phone.word(worked), worked_before + (last == kKillerAfter ? 1 : 0));
  }
}

TEST(DoorArm, AnEntryAddressRunsInThumbStateWhenOddAndInArmStateWhenEven) {
  DoorPhone phone;
  EXPECT_EQ(phone.enter(kEnter, {kArmEntry}), 7u);
  ASSERT_TRUE(phone.visits.count(kArmEntry));
  EXPECT_EQ(phone.visits.at(kArmEntry).cpsr & kThumbBit, 0u);
  EXPECT_EQ(phone.enter(kEnter, {kThumbEntry | 1}), 9u);
  ASSERT_TRUE(phone.visits.count(kThumbEntry));
  EXPECT_NE(phone.visits.at(kThumbEntry).cpsr & kThumbBit, 0u);
}

}  // namespace
