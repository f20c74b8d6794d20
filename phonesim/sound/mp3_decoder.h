// The MPEG audio Layer III decoder the phone offers its images, over libmpg123: one instance per image that asks
// for one. Frames are fed whole, one at a time, so each comes out as soon as it goes in.
#pragma once

#include <cstdint>

#include "frame/mp3_decoder.h"

struct mpg123_handle_struct;

namespace phonesim {

class Mp3Decoder {
 public:
  // Cleared and ready; without memory for libmpg123's state every frame decodes as silence.
  Mp3Decoder();
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Forgets every frame fed so far, as a new stream starts.
  void clear();
  // Decodes the frame at *input into `output` (room for fw::kMp3MaxFrameSamples) and moves *input and *bytes_left
  // past it; fw::kMp3Ok or one of the decoder's errors.
  int decode(const std::uint8_t** input, int* bytes_left, std::int16_t* output);
  const fw::MP3FrameInfo& last_frame() const { return last_; }

 private:
  mpg123_handle_struct* handle_ = nullptr;
  fw::MP3FrameInfo last_{};
};

// Offset of the first 0xFF followed by a byte with its top three bits set, at offsets 0..count-2; -1 if none.
int find_sync_word(const std::uint8_t* buffer, int count);

}  // namespace phonesim
