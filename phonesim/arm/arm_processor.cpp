// The phone's images on the emulated ARM926: placed in a block of the firmware's heap in the phone's 32-bit
// memory, their software interrupts and calls of firmware routines answered by the same services as on the desk.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

#include "phonesim/arm/arm_cpu.h"
#include "phonesim/arm/arm_image.h"
#include "phonesim/arm/arm_debugging.h"
#include "phonesim/arm/dynarmic_loading.h"
#include "phonesim/arm/first_fit_allocator.h"
#include "phonesim/arm/arm_processor.h"
#include "phonesim/arm/image_access_rules.h"
#include "phonesim/core/phone.h"
#include "phonesim/profile/recorder.h"
#include "phonesim/profile/writers.h"

namespace phonesim {

namespace {

using arm::Address;

// The phone's memory map. The heap holds the placed images and everything the firmware hands out; the stacks
// lie apart, each with an unmapped guard below it; the firmware's routines are code addresses that trap.
constexpr Address kHeapBase = 0xA8000000;
constexpr std::uint32_t kHeapSize = 16u << 20;
constexpr Address kStacksBase = 0xAC000000;
constexpr Address kRoutinesBase = 0xA0001000;  // one word per service number
// The firmware's records that images only read (the task root), on pages of their own that images cannot store to.
constexpr Address kReadOnlyBase = 0xA7FF0000;
constexpr std::uint32_t kReadOnlySize = 64u << 10;
// Blocks are aligned for any record: eight bytes, as the procedure call standard aligns doubles.
constexpr std::uint32_t kAlignment = 8;
// Under the memory check: the gap the allocator leaves before and after each block, and how much freed memory it
// keeps out of reuse, so that a late access to a freed block finds it still freed.
constexpr std::uint32_t kRedZone = 16;
constexpr std::uint32_t kQuarantineBytes = 2u << 20;

class ArmMemory : public Memory {
 public:
  explicit ArmMemory(arm::PhoneCpu& cpu)
      : cpu_(cpu), heap_(kHeapBase, kHeapSize, kAlignment), read_only_(kReadOnlyBase, kReadOnlySize, kAlignment) {
    cpu_.map(kHeapBase, kHeapSize);
    cpu_.map(kReadOnlyBase, kReadOnlySize, arm::PhoneCpu::Use::read);
  }
  std::uint8_t* host(fw::word address, std::size_t size) override {
    if (address < kLowestAddress || address > 0xFFFFFFFFu || size > 0xFFFFFFFFu - address) return nullptr;
    return cpu_.host(static_cast<Address>(address), static_cast<std::uint32_t>(size));
  }
  fw::word address(const void* host) override { return cpu_.address_of(host); }
  void* allocate(std::size_t size) override {
    if (size > kHeapSize - 2 * kRedZone) return nullptr;
    const auto wanted = static_cast<std::uint32_t>(size ? size : 1);
    if (!rules_) {
      const Address block = heap_.allocate(wanted);
      return block ? cpu_.host(block, 1) : nullptr;
    }
    Address block = heap_.allocate(wanted + 2 * kRedZone);
    if (!block && !quarantine_.empty()) {
      // Memory held out of reuse is given back before an allocation fails for want of it.
      while (!quarantine_.empty()) leave_quarantine();
      block = heap_.allocate(wanted + 2 * kRedZone);
    }
    if (!block) return nullptr;
    padded_[block + kRedZone] = wanted;
    return cpu_.host(block + kRedZone, 1);
  }
  void release(void* block) override {
    const Address address = cpu_.address_of(block);
    if (address >= kReadOnlyBase && address < kReadOnlyBase + kReadOnlySize) return read_only_.release(address);
    auto padded = padded_.find(address);
    if (padded == padded_.end()) return heap_.release(address);
    rules_->freed(address, padded->second);
    quarantine_.push_back({address, padded->second});
    quarantined_bytes_ += padded->second;
    padded_.erase(padded);
    while (quarantined_bytes_ > kQuarantineBytes) leave_quarantine();
  }
  // Whole pages for an image, released as any block: its code and constants then lie on pages of their own.
  void* allocate_pages(std::uint32_t size) {
    const Address block = heap_.allocate_aligned(size, arm::PhoneCpu::kPageSize);
    return block ? cpu_.host(block, 1) : nullptr;
  }
  // Blocks allocated from now on have red zones, and freed ones wait in quarantine; `rules` is told of both.
  void check_accesses(ImageAccessRules& rules) { rules_ = &rules; }
  void* allocate_read_only(std::size_t size) override {
    if (size > kReadOnlySize) return nullptr;
    const Address block = read_only_.allocate(static_cast<std::uint32_t>(size ? size : 1));
    return block ? cpu_.host(block, 1) : nullptr;
  }
  bool deliverables_may_write(fw::word address, std::size_t size) override {
    return address <= 0xFFFFFFFFu && size <= 0xFFFFFFFFu &&
           cpu_.images_may_write(static_cast<Address>(address), static_cast<std::uint32_t>(size));
  }

 private:
  void leave_quarantine() {
    const auto [block, size] = quarantine_.front();
    quarantine_.pop_front();
    quarantined_bytes_ -= size;
    rules_->reused(block);
    heap_.release(block - kRedZone);
  }

  arm::PhoneCpu& cpu_;
  arm::FirstFitAllocator heap_;
  arm::FirstFitAllocator read_only_;
  ImageAccessRules* rules_ = nullptr;
  std::map<Address, std::uint32_t> padded_;  // blocks with red zones, by the address handed out: their sizes
  std::deque<std::pair<Address, std::uint32_t>> quarantine_;  // freed blocks and their sizes, oldest first
  std::uint64_t quarantined_bytes_ = 0;
};

struct ArmImage : Image {
  ArmImage(arm::PhoneCpu& cpu, Memory& memory) : cpu(cpu), memory(memory) {}
  ~ArmImage() override {
    retire();
    if (gone) gone(this);
    memory.release(block);
  }
  void retire() override {
    if (code >= 0) cpu.retire_code(code);
  }
  std::int32_t call(fw::word procedure, std::initializer_list<fw::word> arguments) override {
    std::uint32_t words[4] = {};
    std::size_t count = 0;
    for (fw::word argument : arguments) words[count++] = static_cast<std::uint32_t>(argument);
    return static_cast<std::int32_t>(cpu.call(static_cast<Address>(procedure), {words, count}));
  }

  arm::PhoneCpu& cpu;
  Memory& memory;
  void* block = nullptr;
  int code = -1;
  std::function<void(const ArmImage*)> gone;  // told before the image's memory goes back
};

class ArmProcessor : public Processor, public arm::FirmwareCallHandler {
 public:
  ArmProcessor(Phone& phone, ArmEngine engine) : phone_(phone), cpu_(make_cpu(engine)), memory_(*cpu_) {}
  std::string_view cpu_option() const override { return "arm"; }
  bool records_in_phone_words() const override { return true; }
  Memory& memory() override { return memory_; }

  std::unique_ptr<Image> place(const std::string& path, const std::string& name, std::string& why) override {
    std::vector<std::uint8_t> file;
    if (!read_image_file(path, file)) {
      why = "no image " + path;
      return nullptr;
    }
    arm::ArmImageFile layout;
    if (!arm::read_arm_image(file, layout, why)) return nullptr;
    auto image = std::make_unique<ArmImage>(*cpu_, memory_);
    // The image's block is the firmware heap's like any other: the image frees it through the free routine. It is
    // placed so that its code and constants, which come before its data, end where a page ends, and the block
    // begins with the page they begin on: they are sealed whole pages, and the data beside them is not.
    std::uint32_t code_bytes = layout.span;
    for (const auto& [begin, end] : layout.data) code_bytes = std::min(code_bytes, begin);
    const std::uint32_t lead = (arm::PhoneCpu::kPageSize - code_bytes % arm::PhoneCpu::kPageSize) %
                               arm::PhoneCpu::kPageSize;
    image->block = memory_.allocate_pages(lead + layout.span);
    if (!image->block) {
      why = "does not fit in the phone's memory";
      return nullptr;
    }
    const Address base = cpu_->address_of(image->block) + lead;
    arm::place_arm_image(layout, file, static_cast<std::uint8_t*>(image->block) + lead, base);
    image->name = name;
    image->begin = base;
    image->end = base + layout.span;
    image->path = path;
    image->link_begin = layout.link_base;
    image->main = base + layout.main;
    for (const auto& [begin, end] : layout.data) image->data.emplace_back(base + begin, base + end);
    image->code = cpu_->add_code(base, base + layout.span);
    cpu_->seal_code(image->code, name, base - lead, base + code_bytes);
    placed_.push_back({name, image->code});
    if (access_rules_) access_rules_->placed(image->code, image.get(), path, base, layout);
    if (recorder_) recorder_->placed(image->code, name, path, base, layout.link_base, layout.span);
    if (debugging_) {
      gdb::PlacedImage placed{path, {}};
      for (const auto& segment : layout.segments) placed.segments.push_back(base + segment.block_offset);
      debugging_->placed(image.get(), std::move(placed));
      image->gone = [this](const ArmImage* gone) { debugging_->freed(gone); };
    }
    return image;
  }

  fw::word routine_address(unsigned service, fw::word) override {
    const Address address = kRoutinesBase + 4 * service;
    if (routines_.emplace(address, service).second) cpu_->add_firmware_code(address, phone_.runs_image_code(service));
    return address;
  }
  void add_entry(std::uint32_t address) override {
    cpu_->add_firmware_code(address, phone_.runs_image_code(fw::kEnterAddress));
    entries_[address & ~1u] = address;
  }
  void publish_word(std::uint32_t address, std::uint32_t value) override {
    std::uint8_t* at = cpu_->host(address, 4);
    // The word's page is the firmware's: images read it in place, and a store there faults.
    if (!at)
      at = cpu_->map(address & ~(arm::PhoneCpu::kPageSize - 1), arm::PhoneCpu::kPageSize, arm::PhoneCpu::Use::read) +
           (address & (arm::PhoneCpu::kPageSize - 1));
    std::memcpy(at, &value, 4);
  }

  std::vector<Placed> placed() const override {
    std::vector<Placed> all;
    for (const auto& [name, code] : placed_) all.push_back({name, std::to_string(cpu_->instructions(code))});
    return all;
  }
  // The emulator reports the images' faults and its own time limit as a Fault: no signal is armed around it and
  // nothing jumps across its frames.
  std::string run_contained(const std::function<void()>& code) override { return fault_of(code); }
  void set_time_limit(std::chrono::milliseconds limit) override { cpu_->set_time_limit(limit); }
  bool debug(gdb::Listener& listener) override {
    if (!unicorn_) return false;
    debugging_ = std::make_unique<ArmDebugging>(*unicorn_, memory_, listener, [this] {
      // Killed from the debugger: the log so far stays, the run ends here.
      phone_.log.flush();
      std::exit(0);
    }, [this](double seconds) { phone_.held_seconds += seconds; });
    debugging_->attach();
    return true;
  }
  void waiting() override {
    if (debugging_) debugging_->serve_new_debugger();
  }
  void ended(int status) override {
    if (recorder_) write_records();
    if (debugging_) debugging_->exited(status);
  }
  bool record(const std::string& profile, const std::string& coverage, const std::string& command) override {
    if (!unicorn_) return false;
    profile_path_ = profile;
    coverage_path_ = coverage;
    command_ = command;
    recorder_ = std::make_unique<profile::Recorder>(*unicorn_);
    unicorn_->set_watcher(recorder_.get());
    return true;
  }
  bool on_stack(fw::word address) const override { return cpu_->on_stack(static_cast<Address>(address)); }
  bool stack_holds(fw::word address, std::size_t size) const override {
    // One mapping each: a range that runs from one call's stack into the next crosses a guard.
    return address <= 0xFFFFFFFFu && size <= 0xFFFFFFFFu && cpu_->on_stack(static_cast<Address>(address)) &&
           cpu_->mapped(static_cast<Address>(address), static_cast<std::uint32_t>(size));
  }
  bool firmware_may_read(fw::word address, std::size_t size) const override {
    // Mapped for the images to read only: the firmware's words, its routines' page and its read-only records.
    return address <= 0xFFFFFFFFu && size <= 0xFFFFFFFFu &&
           cpu_->mapped(static_cast<Address>(address), static_cast<std::uint32_t>(size)) &&
           !cpu_->images_may_write(static_cast<Address>(address), static_cast<std::uint32_t>(size));
  }
  bool check_accesses() override {
    if (!unicorn_) return false;
    access_rules_ = std::make_unique<ImageAccessRules>(phone_, *unicorn_);
    memory_.check_accesses(*access_rules_);
    unicorn_->check_accesses(*access_rules_);
    return true;
  }

  // A wrapper the interrupt was made in may not have saved its return address yet: its caller is worth a look.
  std::vector<fw::word> callers(const Image& image, fw::word site) override {
    const fw::word link = cpu_->core_register(14);
    if (link == site || !image.contains(link)) return {site};
    return {site, link};
  }

  // ---- arm::FirmwareCallHandler
  // The image goes on after the interrupt's instruction, or at the return address of its call of a routine.
  std::uint32_t software_interrupt(unsigned number) override { return answer_call(number, cpu_->core_register(15)); }
  bool runs_image_code(unsigned number) override { return phone_.runs_image_code(number); }
  std::uint32_t firmware_code(Address address) override {
    if (auto routine = routines_.find(address); routine != routines_.end())
      return answer_call(routine->second, cpu_->core_register(14));
    const fw::word entered = entries_.at(address);
    return static_cast<std::uint32_t>(phone_.door(fw::kEnterAddress, &entered, 1));
  }

 private:
  // The debugger, the profile and the memory check hold unicorn's processor (unicorn_) where it runs.
  std::unique_ptr<arm::PhoneCpu> make_cpu(ArmEngine engine) {
    if (engine == ArmEngine::dynarmic) return arm::make_dynarmic_cpu(*this, kStacksBase);
    auto cpu = std::make_unique<arm::ArmCpu>(*this, kStacksBase);
    unicorn_ = cpu.get();
    return cpu;
  }

  // The image's call of service `number`, through the phone's door with up to eight words: four in registers, the
  // rest from the caller's stack as far as the stack goes.
  std::uint32_t answer_call(unsigned number, Address site) {
    std::uint32_t read[8];
    cpu_->arguments(read, 8);
    fw::word words[8];
    std::copy(read, read + 8, words);
    return static_cast<std::uint32_t>(phone_.door_from(site, number, words, 8));
  }

  void write_records() {
    if (!profile_path_.empty()) {
      std::ofstream out(profile_path_);
      profile::write_callgrind(*recorder_, command_, out);
      if (!out) std::cerr << "phonesim: cannot write " << profile_path_ << "\n";
    }
    if (!coverage_path_.empty()) {
      std::ofstream out(coverage_path_);
      profile::write_lcov(*recorder_, out);
      if (!out) std::cerr << "phonesim: cannot write " << coverage_path_ << "\n";
    }
  }

  Phone& phone_;
  arm::ArmCpu* unicorn_ = nullptr;
  std::unique_ptr<arm::PhoneCpu> cpu_;
  ArmMemory memory_;
  std::map<Address, unsigned> routines_;
  std::map<Address, std::uint32_t> entries_;  // by code address: each as declared, odd for Thumb code
  std::vector<std::pair<std::string, int>> placed_;
  std::unique_ptr<ArmDebugging> debugging_;
  std::unique_ptr<profile::Recorder> recorder_;
  std::unique_ptr<ImageAccessRules> access_rules_;
  std::string profile_path_, coverage_path_, command_;
};

}  // namespace

std::unique_ptr<Processor> make_arm_processor(Phone& phone) {
  return std::make_unique<ArmProcessor>(phone, ArmEngine::unicorn);
}

bool arm_engine_available(ArmEngine engine, std::string& why) {
  return engine == ArmEngine::unicorn || arm::dynarmic_loadable(why);
}

ArmEngine arm_engine_for(bool watched) {
  std::string why;
  return !watched && arm_engine_available(ArmEngine::dynarmic, why) ? ArmEngine::dynarmic : ArmEngine::unicorn;
}

MakeProcessor arm_processor_on(ArmEngine engine) {
  return [engine](Phone& phone) { return std::make_unique<ArmProcessor>(phone, engine); };
}

}  // namespace phonesim
