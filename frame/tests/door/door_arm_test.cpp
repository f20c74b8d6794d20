// The phone's door and last procedure, run on an emulated ARM926 from the firmware's side: every service reaches
// the firmware under its own number with its arguments where the procedure call standard puts them, the free
// routine gets the image start and returns straight to the firmware, and entry addresses choose their state.
#include <elf.h>
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBase = 0x00100000;  // where the test places the image
constexpr std::uint32_t kStack = 0x00200000;
constexpr std::uint32_t kStackSize = 0x10000;
// A page of the test's own firmware: the address every run returns to, the free routine, two entry points.
constexpr std::uint32_t kFirmware = 0x00300000;
constexpr std::uint32_t kReturn = kFirmware;
constexpr std::uint32_t kFreeRoutine = kFirmware + 0x100;
constexpr std::uint32_t kArmEntry = kFirmware + 0x200;
constexpr std::uint32_t kThumbEntry = kFirmware + 0x300;
constexpr std::uint32_t kArmBxLr = 0xE12FFF1E;
constexpr std::uint32_t kArmMovR0_7 = 0xE3A00007;
constexpr std::uint16_t kThumbMovsR0_9 = 0x2009;
constexpr std::uint16_t kThumbBxLr = 0x4770;
constexpr std::uint32_t kThumbBit = 1u << 5;  // in CPSR

std::uint32_t answer(std::uint32_t number) { return number == 0x8015 ? kFreeRoutine : number * 2; }

struct Call {
  std::uint32_t number;
  std::uint32_t r[4];
  std::uint32_t stack[4];
  std::uint32_t sp;
};

struct Visit {
  std::uint32_t r0, lr, sp, cpsr;
};

class ArmPhone {
 public:
  explicit ArmPhone(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    file_.assign(std::istreambuf_iterator<char>(in), {});
    if (file_.size() < sizeof(Elf32_Ehdr)) throw std::runtime_error("no image at " + path);
    if (uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_) != UC_ERR_OK) throw std::runtime_error("no ARM emulator");
    uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_926);
    place();
    uc_mem_map(uc_, kStack, kStackSize, UC_PROT_ALL);
    uc_mem_map(uc_, kFirmware, 0x1000, UC_PROT_ALL);
    write32(kFreeRoutine, kArmBxLr);
    write32(kArmEntry, kArmMovR0_7);
    write32(kArmEntry + 4, kArmBxLr);
    write16(kThumbEntry, kThumbMovsR0_9);
    write16(kThumbEntry + 2, kThumbBxLr);
    uc_hook hook;
    uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&ArmPhone::on_interrupt), this, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&ArmPhone::on_firmware_code), this, kFirmware + 1,
                kFirmware + 0xFFF);
  }
  ~ArmPhone() { uc_close(uc_); }

  std::uint32_t symbol(const std::string& name) const { return kBase + symbols_.at(name); }

  // Calls the image's routine at `address` (odd: Thumb) as the firmware would, returning r0.
  std::uint32_t call(std::uint32_t address, std::uint32_t r0 = 0, std::uint32_t r1 = 0) {
    // User mode first: the mode chooses which stack pointer and link register the writes below reach.
    std::uint32_t sp = kStack + kStackSize, lr = kReturn, cpsr = 0x10 | ((address & 1) ? kThumbBit : 0);
    uc_reg_write(uc_, UC_ARM_REG_CPSR, &cpsr);
    uc_reg_write(uc_, UC_ARM_REG_R0, &r0);
    uc_reg_write(uc_, UC_ARM_REG_R1, &r1);
    uc_reg_write(uc_, UC_ARM_REG_SP, &sp);
    uc_reg_write(uc_, UC_ARM_REG_LR, &lr);
    const uc_err err = uc_emu_start(uc_, address, kReturn, 0, 100000);
    EXPECT_EQ(err, UC_ERR_OK) << uc_strerror(err);
    std::uint32_t pc = 0, result = 0;
    uc_reg_read(uc_, UC_ARM_REG_PC, &pc);
    EXPECT_EQ(pc, kReturn) << "the routine did not return to the firmware";
    uc_reg_read(uc_, UC_ARM_REG_R0, &result);
    return result;
  }

  std::uint32_t read32(std::uint32_t address) {
    std::uint32_t value = 0;
    uc_mem_read(uc_, address, &value, sizeof value);
    return value;
  }

  std::vector<Call> calls;
  std::map<std::uint32_t, Visit> visits;  // by firmware address

 private:
  void write32(std::uint32_t address, std::uint32_t value) { uc_mem_write(uc_, address, &value, sizeof value); }
  void write16(std::uint32_t address, std::uint16_t value) { uc_mem_write(uc_, address, &value, sizeof value); }

  template <typename T>
  const T& at(std::size_t offset) const {
    if (offset + sizeof(T) > file_.size()) throw std::runtime_error("image cut short");
    return *reinterpret_cast<const T*>(file_.data() + offset);
  }

  // As the phone's loader: every loadable segment at kBase plus its address, then the relative relocations.
  void place() {
    const auto& header = at<Elf32_Ehdr>(0);
    std::uint32_t end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
      const auto& segment = at<Elf32_Phdr>(header.e_phoff + i * header.e_phentsize);
      if (segment.p_type == PT_LOAD) end = std::max(end, segment.p_vaddr + segment.p_memsz);
    }
    uc_mem_map(uc_, kBase, (end + 0xFFF) & ~0xFFFu, UC_PROT_ALL);
    for (int i = 0; i < header.e_phnum; ++i) {
      const auto& segment = at<Elf32_Phdr>(header.e_phoff + i * header.e_phentsize);
      if (segment.p_type == PT_LOAD)
        uc_mem_write(uc_, kBase + segment.p_vaddr, &at<char>(segment.p_offset), segment.p_filesz);
    }
    for (int i = 0; i < header.e_shnum; ++i) {
      const auto& section = at<Elf32_Shdr>(header.e_shoff + i * header.e_shentsize);
      if (section.sh_type == SHT_REL) {
        for (std::uint32_t r = 0; r < section.sh_size; r += sizeof(Elf32_Rel)) {
          const auto& rel = at<Elf32_Rel>(section.sh_offset + r);
          EXPECT_EQ(ELF32_R_TYPE(rel.r_info), static_cast<unsigned>(R_ARM_RELATIVE));
          write32(kBase + rel.r_offset, read32(kBase + rel.r_offset) + kBase);
        }
      }
      if (section.sh_type == SHT_SYMTAB) {
        const auto& names = at<Elf32_Shdr>(header.e_shoff + section.sh_link * header.e_shentsize);
        for (std::uint32_t s = 0; s < section.sh_size; s += sizeof(Elf32_Sym)) {
          const auto& sym = at<Elf32_Sym>(section.sh_offset + s);
          symbols_[&at<char>(names.sh_offset + sym.st_name)] = sym.st_value;
        }
      }
    }
  }

  // A software interrupt: its number is in the instruction just run (ARM state, the low 24 bits).
  static void on_interrupt(uc_engine* uc, std::uint32_t, ArmPhone* phone) {
    Call call{};
    std::uint32_t pc = 0;
    uc_reg_read(uc, UC_ARM_REG_PC, &pc);
    call.number = phone->read32(pc - 4) & 0xFFFFFF;
    const int regs[4] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3};
    for (int i = 0; i < 4; ++i) uc_reg_read(uc, regs[i], &call.r[i]);
    uc_reg_read(uc, UC_ARM_REG_SP, &call.sp);
    uc_mem_read(uc, call.sp, call.stack, sizeof call.stack);
    phone->calls.push_back(call);
    const std::uint32_t result = answer(call.number);
    uc_reg_write(uc, UC_ARM_REG_R0, &result);
  }

  static void on_firmware_code(uc_engine* uc, std::uint64_t address, std::uint32_t, ArmPhone* phone) {
    Visit visit{};
    uc_reg_read(uc, UC_ARM_REG_R0, &visit.r0);
    uc_reg_read(uc, UC_ARM_REG_LR, &visit.lr);
    uc_reg_read(uc, UC_ARM_REG_SP, &visit.sp);
    uc_reg_read(uc, UC_ARM_REG_CPSR, &visit.cpsr);
    phone->visits.emplace(static_cast<std::uint32_t>(address), visit);
  }

  uc_engine* uc_ = nullptr;
  std::vector<char> file_;
  std::map<std::string, std::uint32_t> symbols_;
};

TEST(DoorArm, EveryServiceGetsItsNumberAndArgumentsInRegistersThenOnTheStack) {
  ArmPhone phone(DOOR_PROBE);
  const std::uint32_t sum = phone.call(phone.symbol("probe_door"));
  ASSERT_EQ(phone.calls.size(), 10u);
  std::uint32_t expected_sum = 0;
  for (std::uint32_t count = 0; count <= 8; ++count) {
    SCOPED_TRACE("a service with " + std::to_string(count) + " arguments");
    const Call& call = phone.calls[count];
    EXPECT_EQ(call.number, count + 1);
    const std::uint32_t first = 10 * count + 1;  // the probe's arguments: 11, 21 22, 31 32 33, ...
    for (std::uint32_t i = 0; i < count && i < 4; ++i) EXPECT_EQ(call.r[i], first + i) << "r" << i;
    for (std::uint32_t i = 4; i < count; ++i) EXPECT_EQ(call.stack[i - 4], first + i) << "stack word " << i - 4;
    EXPECT_EQ(call.sp % 8, 0u) << "the stack is aligned to eight bytes at the interrupt";
    expected_sum += answer(count + 1);
  }
  EXPECT_EQ(phone.calls[9].number, 0x8015u) << "a slot is the service 0x8000 + n";
  expected_sum += kFreeRoutine;
  EXPECT_EQ(sum, expected_sum) << "each answer comes back in r0";
}

TEST(DoorArm, KillerHandsTheImageStartToTheFreeRoutineWhichReturnsToTheFirmware) {
  ArmPhone phone(DOOR_PROBE);
  struct Case {
    const char* name;
    bool with_work;
  };
  for (const Case& c : {Case{"Killer", false}, Case{"KillerAfter", true}}) {
    SCOPED_TRACE(c.name);
    phone.visits.clear();
    const int worked_before = static_cast<int>(phone.read32(phone.symbol("probe_worked")));
    phone.call(phone.symbol(c.name), c.with_work ? phone.symbol("probe_work") : 0);
    ASSERT_TRUE(phone.visits.count(kFreeRoutine)) << "the free routine was not entered";
    const Visit& free = phone.visits.at(kFreeRoutine);
    EXPECT_EQ(free.r0, kBase) << "the image start is the free routine's argument";
    EXPECT_EQ(free.lr, kReturn) << "the free routine would return into the image";
    EXPECT_EQ(free.sp, kStack + kStackSize) << "a frame of the image is left on the stack";
    EXPECT_EQ(static_cast<int>(phone.read32(phone.symbol("probe_worked"))), worked_before + (c.with_work ? 1 : 0));
  }
}

TEST(DoorArm, AnEntryAddressRunsInThumbStateWhenOddAndInArmStateWhenEven) {
  ArmPhone phone(DOOR_PROBE);
  const std::uint32_t probe_enter = phone.symbol("probe_enter");
  EXPECT_EQ(phone.call(probe_enter, kArmEntry), 7u);
  ASSERT_TRUE(phone.visits.count(kArmEntry));
  EXPECT_EQ(phone.visits.at(kArmEntry).cpsr & kThumbBit, 0u);
  EXPECT_EQ(phone.call(probe_enter, kThumbEntry | 1), 9u);
  ASSERT_TRUE(phone.visits.count(kThumbEntry));
  EXPECT_NE(phone.visits.at(kThumbEntry).cpsr & kThumbBit, 0u);
}

}  // namespace
