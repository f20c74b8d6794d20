// Every service the core firmware offers, called on both processors by an image with words drawn from what that
// image holds (its code, constants and data, its heap blocks and wide texts, the firmware's records) and from the
// edges of every range (nothing, one past the end, -1). A service may fault the image, never harm phonesim: the
// fuzzer fails on any crash, sanitizer report or hang of phonesim itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/service_table.h"
#include "phonesim/arm/arm_processor.h"
#include "phonesim/core/phone.h"

namespace {

using phonesim::Phone;
using phonesim::word;

// An image the services see calling, never entered: a block of the phone's memory, its first half code and
// constants, its second half data. The services that run image code are left out.
struct Caller : phonesim::Image {
  static constexpr word kSize = 512;
  Caller(Phone& phone, int number) : phone(phone), block(phone.memory().allocate(kSize)) {
    name = "Caller" + std::to_string(number);
    begin = phone.memory().address(block);
    end = begin + kSize;
    data = {{begin + kSize / 2, end}};
  }
  ~Caller() override {
    // What a placed image leaves behind goes with it.
    phone.tasks.drop(this);
    phone.scheduler.forget(this);
    for (auto& gone : phone.on_image_gone) gone(this);
    phone.disks.close_all(this);
    phone.heap.release_all(this);
    phone.memory().release(block);
  }
  std::int32_t call(word, std::initializer_list<word>) override { return 0; }
  Phone& phone;
  void* block;
};

class Fuzzing {
 public:
  explicit Fuzzing(phonesim::MakeProcessor processor) : root_(make_root()), phone_(options(root_, processor)) {
    phone_.log.set_quiet(true);
  }
  ~Fuzzing() {
    caller_.reset();
    std::filesystem::remove_all(root_);
  }

  void run(FuzzedDataProvider& input) {
    // A new caller for every input, or once the last one faulted: the same input then meets the same state.
    caller_ = std::make_unique<Caller>(phone_, ++callers_);
    addresses_ = {caller_->begin, caller_->begin + Caller::kSize / 2, caller_->end, phone_.slot(0x106)};
    for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
      const word size = input.ConsumeIntegralInRange<word>(0, 300);
      addresses_.push_back(call(input.ConsumeBool() ? 0x14 : 0x125, {size}));
    }
    while (input.remaining_bytes() > 0 && !caller_->stopped) {
      const auto& service = fw::kServices[input.ConsumeIntegralInRange<std::size_t>(0, std::size(fw::kServices) - 1)];
      if (phone_.runs_image_code(service.number)) continue;
      std::vector<word> words;
      for (int i = 0; i < 8; ++i) words.push_back(pick(input));
      if (const word result = call(service.number, words)) addresses_.push_back(result);
    }
  }

 private:
  word call(unsigned number, const std::vector<word>& words) {
    word result = 0;
    phone_.run_image_code(caller_.get(), [&] {
      result = phone_.door(number, words.data(), static_cast<unsigned>(words.size()));
    });
    return result;
  }

  // A word: an address the image knows, moved a little, a small number, a length at an edge, or any word at all.
  word pick(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0:
        return addresses_[input.ConsumeIntegralInRange<std::size_t>(0, addresses_.size() - 1)] +
               static_cast<word>(input.ConsumeIntegralInRange<int>(-64, 64));
      case 1: return input.ConsumeIntegralInRange<word>(0, 512);
      case 2: {
        constexpr word kEdges[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, ~word{0}, word{1} << 32};
        return kEdges[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdges) - 1)];
      }
      default: return input.ConsumeIntegral<word>();
    }
  }

  static std::string make_root() {
    std::string pattern = "/dev/shm/service-fuzz-XXXXXX";
    const std::string root = mkdtemp(pattern.data());
    std::filesystem::create_directories(root + "/disk0");
    std::filesystem::create_directories(root + "/disk4");
    return root;
  }
  static Phone::Options options(const std::string& root, phonesim::MakeProcessor processor) {
    Phone::Options o;
    o.disk0 = root + "/disk0";
    o.disk4 = root + "/disk4";
    o.processor = std::move(processor);
    return o;
  }

  std::string root_;
  Phone phone_;
  std::unique_ptr<Caller> caller_;
  int callers_ = 0;
  std::vector<word> addresses_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each phone is made once; both see every input.
  static Fuzzing arm(phonesim::make_arm_processor);
  static Fuzzing desk(phonesim::make_desk_processor);
  for (Fuzzing* fuzzing : {&desk, &arm}) {
    FuzzedDataProvider input(data, size);
    fuzzing->run(input);
  }
  return 0;
}
