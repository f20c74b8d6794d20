// The MPEG audio decoder the phone offers its images, under the project's own service numbers. Each image that
// asks gets an instance of its own, a word of the phone's memory that the image holds as its handle: cleared at
// each allocation, released by the image or with it, faulted or not, and never seen by another image.
#include <map>
#include <memory>

#include "frame/services_sound.h"
#include "phonesim/core/phone.h"
#include "phonesim/sound/mp3_decoder.h"
#include "phonesim/sound/sound.h"

namespace phonesim {

namespace {

struct Instance {
  void* handle = nullptr;  // the firmware's word whose address the image holds
  std::unique_ptr<Mp3Decoder> decoder;
};

// By the image that allocated it; null is the phone's own work (code that calls the door in-process).
using Instances = std::map<Image*, Instance>;

void release(Phone& phone, Instances& instances, Image* image) {
  auto instance = instances.find(image);
  if (instance == instances.end()) return;
  phone.firmware_free(instance->second.handle);
  instances.erase(instance);
}

}  // namespace

void register_decoder_services(Phone& phone) {
  auto instances = std::make_shared<Instances>();
  auto decoder_of = [instances](Phone& p, word handle) -> Mp3Decoder& {
    auto instance = instances->find(p.caller());
    if (instance == instances->end() || handle != p.address_of(instance->second.handle))
      p.fail("not the decoder's instance");
    return *instance->second.decoder;
  };
  phone.add_service(fw::kDecoderAllocate, [instances](Phone& p, const Args&) {
    Instance& instance = (*instances)[p.caller()];
    if (instance.decoder) {
      instance.decoder->clear();
    } else {
      instance.handle = p.firmware_alloc(sizeof(word));
      instance.decoder = std::make_unique<Mp3Decoder>();
    }
    return p.address_of(instance.handle);
  });
  phone.add_service(fw::kDecoderFree, [instances](Phone& p, const Args&) {
    release(p, *instances, p.caller());
    return word{0};
  });
  phone.on_image_gone.push_back([&phone, instances](Image* image) { release(phone, *instances, image); });
  phone.add_service(fw::kDecoderFindSync, [](Phone&, const Args& a) {
    const int count = a.i32(1) > 0 ? a.i32(1) : 0;
    return static_cast<word>(find_sync_word(a.ptr<const std::uint8_t>(0, count), count));
  });
  phone.add_service(fw::kDecoderDecode, [decoder_of](Phone& p, const Args& a) {
    Mp3Decoder& decoder = decoder_of(p, a[0]);
    auto* left = a.out<std::int32_t>(2);
    auto* output = a.out<std::int16_t>(3, fw::kMp3MaxFrameSamples * sizeof(std::int16_t));
    // The input position is a pointer of the image's, in its layout; it moves past what was decoded.
    return p.in_layout([&]<typename L>() {
      auto* position = a.out<typename L::word>(1);
      const word address = *position;
      int bytes = *left > 0 ? *left : 0;
      const std::uint8_t* input = p.check_memory(address, static_cast<std::size_t>(bytes), "decoder input");
      const std::uint8_t* cursor = input;
      const int result = decoder.decode(&cursor, &bytes, output);
      *position = static_cast<typename L::word>(address + static_cast<word>(cursor - input));
      *left = bytes;
      return static_cast<word>(result);
    });
  });
  phone.add_service(fw::kDecoderFrameInfo, [decoder_of](Phone& p, const Args& a) {
    *a.out<fw::MP3FrameInfo>(1) = decoder_of(p, a[0]).last_frame();
    return word{0};
  });
}

}  // namespace phonesim
