// The MPEG audio Layer III decoder behind the streaming: four operations over libmpg123 (MPEG-1, 2 and 2.5, every
// sample rate, 16-bit output). Only the first channel is decoded, since the ring carries one: the output and the
// frame information describe that one channel.
#pragma once

#include <cstdint>

namespace tolvane {

struct MP3Decoder;

// What the last decoded frame was; all zero unless it was Layer III.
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
constexpr int kMaxFrameSamples = 1152;

// The one decoder instance, cleared; nothing but xmp3_FreeBuffers releases it.
MP3Decoder* xmp3_AllocateBuffers();
void xmp3_FreeBuffers();
// Offset of the first 0xFF followed by a byte with its top three bits set, at offsets 0..count-2; -1 if none.
int MP3FindSyncWord(const std::uint8_t* buffer, int count);
// Decodes the frame at *input into `output` and moves *input and *bytes_left past it.
int MP3Decode(MP3Decoder* decoder, const std::uint8_t** input, int* bytes_left, std::int16_t* output, int unused);
void MP3GetLastFrameInfo(MP3Decoder* decoder, MP3FrameInfo* info);

}  // namespace tolvane
