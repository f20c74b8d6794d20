// The MPEG audio Layer III decoder the phone offers its images (MPEG-1, 2 and 2.5, every sample rate, 16-bit
// output), as both sides of the door know it: the frame information it fills and the results of a decode. Only
// the first channel is decoded, since a ring carries one: the output and the frame information describe that one
// channel. The operations are services (frame/services_sound.h).
#pragma once

#include <cstdint>

namespace fw {

// The firmware's decoder instance: an image holds only its address.
struct MP3Decoder;

// What the last decoded frame was; all zero unless it was Layer III. Seven 32-bit words in either layout.
struct MP3FrameInfo {
  std::int32_t bitrate;
  std::int32_t nChans;       // channels in the output (1)
  std::int32_t samprate;     // hertz
  std::int32_t bitsPerSample;
  std::int32_t outputSamps;  // samples per frame times nChans
  std::int32_t layer;
  std::int32_t version;      // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
};

// Results of MP3Decode.
constexpr int kMp3Ok = 0;
constexpr int kMp3InputUnderflow = -1;   // the frame runs past the bytes given; nothing consumed
constexpr int kMp3FrameNotDecoded = -2;  // the frame was consumed, its output is silence
constexpr int kMp3InvalidFrameHeader = -6;

// The largest output of one frame: 1152 samples of one channel.
constexpr int kMp3MaxFrameSamples = 1152;

}  // namespace fw
