// The MPEG audio decoder the phone offers its images, under the project's own service numbers: the ringtone
// player's decoder over libmpg123, with the instance a block of the phone's memory that the image holds as a handle.
#include <memory>

#include "frame/services_sound.h"
#include "phonesim/core/phone.h"
#include "phonesim/sound/sound.h"
#include "ringtone_player/mp3_decoder.h"

namespace phonesim {

void register_decoder_services(Phone& phone) {
  struct Decoder {
    tolvane::MP3Decoder* decoder = nullptr;
    void* handle = nullptr;
  };
  auto state = std::make_shared<Decoder>();
  auto decoder_of = [state](Phone& p, word handle) {
    if (!state->decoder || handle != p.address_of(state->handle)) p.fail("not the decoder's instance");
    return state->decoder;
  };
  phone.add_service(fw::kDecoderAllocate, [state](Phone& p, const Args&) {
    if (!state->handle) state->handle = p.firmware_alloc(sizeof(word));
    state->decoder = tolvane::xmp3_AllocateBuffers();
    return p.address_of(state->handle);
  });
  phone.add_service(fw::kDecoderFree, [state](Phone&, const Args&) {
    if (state->decoder) tolvane::xmp3_FreeBuffers();
    state->decoder = nullptr;
    return word{0};
  });
  phone.add_service(fw::kDecoderFindSync, [](Phone&, const Args& a) {
    const int count = a.i32(1) > 0 ? a.i32(1) : 0;
    return static_cast<word>(tolvane::MP3FindSyncWord(a.ptr<const std::uint8_t>(0, count), count));
  });
  phone.add_service(fw::kDecoderDecode, [decoder_of](Phone& p, const Args& a) {
    tolvane::MP3Decoder* decoder = decoder_of(p, a[0]);
    auto* left = a.ptr<std::int32_t>(2);
    auto* output = a.ptr<std::int16_t>(3, tolvane::kMaxFrameSamples * sizeof(std::int16_t));
    // The input position is a pointer of the image's, in its layout; it moves past what was decoded.
    return p.in_layout([&]<typename L>() {
      auto* position = a.ptr<typename L::word>(1);
      const word address = *position;
      int bytes = *left > 0 ? *left : 0;
      const std::uint8_t* input = p.check_memory(address, static_cast<std::size_t>(bytes), "decoder input");
      const std::uint8_t* cursor = input;
      const int result = tolvane::MP3Decode(decoder, &cursor, &bytes, output, 0);
      *position = static_cast<typename L::word>(address + static_cast<word>(cursor - input));
      *left = bytes;
      return static_cast<word>(result);
    });
  });
  phone.add_service(fw::kDecoderFrameInfo, [decoder_of](Phone& p, const Args& a) {
    tolvane::MP3GetLastFrameInfo(decoder_of(p, a[0]), a.ptr<tolvane::MP3FrameInfo>(1));
    return word{0};
  });
}

}  // namespace phonesim
