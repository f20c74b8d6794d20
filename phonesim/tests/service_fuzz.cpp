// Every service the core firmware offers, called by a placed image with words drawn from what that image holds (its
// own code and data, its heap blocks and wide texts, the firmware's records) and from the edges of every range
// (nothing, one past the end, -1). A service may fault the image, never harm phonesim: the fuzzer fails on any
// crash, sanitizer report or hang of phonesim itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/service_table.h"
#include "phonesim/core/phone.h"

namespace {

using phonesim::Phone;
using phonesim::word;

class Fuzzing {
 public:
  Fuzzing() : root_(make_root()), phone_(options(root_)) { phone_.log.set_quiet(true); }
  ~Fuzzing() { std::filesystem::remove_all(root_); }

  void run(FuzzedDataProvider& input) {
    phonesim::Image* image = caller();
    if (!image) return;
    addresses_ = {image->begin, image->end, image->main};
    for (const auto& [low, high] : image->data) addresses_.insert(addresses_.end(), {low, high});
    addresses_.push_back(phone_.slot(0x106));
    // A state of the image's own: blocks and wide texts of sizes the input chooses.
    for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
      const word size = input.ConsumeIntegralInRange<word>(0, 300);
      addresses_.push_back(call(image, input.ConsumeBool() ? 0x14 : 0x125, {size}));
    }
    while (input.remaining_bytes() > 0 && !image->stopped && !image->freeing) {
      const fw::Service& service = fw::kServices[input.ConsumeIntegralInRange<std::size_t>(0, std::size(fw::kServices) - 1)];
      if (phone_.runs_image_code(service.number)) continue;
      std::vector<word> words;
      for (int i = 0; i < 8; ++i) words.push_back(pick(input));
      if (const word result = call(image, service.number, words)) addresses_.push_back(result);
    }
  }

 private:
  // The image the calls come from: placed anew once the last one faulted or freed itself.
  phonesim::Image* caller() {
    if (!image_ || !phone_.images.holds(image_) || image_->stopped || image_->freeing) {
      image_ = nullptr;
      const std::size_t before = phone_.images.all().size();
      phone_.start("VictimProbe", "hold");
      if (phone_.images.all().size() > before) image_ = phone_.images.all().back().get();
    }
    return image_;
  }

  word call(phonesim::Image* image, unsigned number, const std::vector<word>& words) {
    word result = 0;
    phone_.run_image_code(image, [&] { result = phone_.door(number, words.data(), static_cast<unsigned>(words.size())); });
    return result;
  }

  // A word: an address the image knows, moved a little, a small number, a length at an edge, or any word at all.
  word pick(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
      case 0:
        if (addresses_.empty()) return 0;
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
  static Phone::Options options(const std::string& root) {
    Phone::Options o;
    o.disk0 = root + "/disk0";
    o.disk4 = root + "/disk4";
    o.elf_dir = PROBE_DIR;
    return o;
  }

  std::string root_;
  Phone phone_;
  phonesim::Image* image_ = nullptr;
  std::vector<word> addresses_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fuzzing fuzzing;
  FuzzedDataProvider input(data, size);
  fuzzing.run(input);
  return 0;
}
