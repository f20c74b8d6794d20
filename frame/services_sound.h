// Services of the phone's sound and signalling devices: the melody player, the MPEG audio decoder, lights,
// vibration, the call state and the key hook that sees key events before any screen.
#pragma once

#include "frame/mp3_decoder.h"
#include "frame/service_table.h"

namespace fw {

/* melody player */
// Plays the WAVE image at `image` (`bytes` long); `kind` and `flags` are the firmware's and passed as given.
inline void play_melody(unsigned kind, const void* image, std::size_t bytes, unsigned flags) {
  call<0x99>(kind, image, bytes, flags, 0, 0);
}

// The player's parameter block is the firmware's: each family keeps its address in a word at a fixed address.
constexpr std::uint32_t kPlayerParametersX65 = 0xA0FD426C;
constexpr std::uint32_t kPlayerParametersC75 = 0xA10E426C;
// Words of the block: the player's read address in the ring, the address just past the ring, and a word its owner
// clears whenever it refills the ring's first half.
constexpr std::size_t kPlayerReadAddressWord = 7;
constexpr std::size_t kPlayerRingEndWord = 8;
constexpr std::size_t kPlayerFirstHalfWord = 11;
// The control word lies this many words before the block (112 bytes on the phone): 128 while a play-through plays,
// 0 stops the player.
constexpr std::size_t kPlayerControlWordsBefore = 28;
constexpr word kPlayerControlPlaying = 128;

/* MPEG audio decoder */
// The calling image's decoder instance, cleared; the same instance each time, until xmp3_FreeBuffers or the image
// is freed.
inline MP3Decoder* xmp3_AllocateBuffers() { return reinterpret_cast<MP3Decoder*>(call<kDecoderAllocate>()); }
// Offset of the first 0xFF followed by a byte with its top three bits set, at offsets 0..count-2; -1 if none.
inline int MP3FindSyncWord(const std::uint8_t* buffer, int count) {
  return static_cast<int>(call<kDecoderFindSync>(buffer, count));
}
// Decodes the frame at *input into `output` (room for kMp3MaxFrameSamples) and moves *input and *bytes_left past
// it; kMp3Ok or one of the errors of frame/mp3_decoder.h.
inline int MP3Decode(MP3Decoder* decoder, const std::uint8_t** input, int* bytes_left, std::int16_t* output,
                     int unused) {
  return static_cast<int>(call<kDecoderDecode>(decoder, input, bytes_left, output, unused));
}
inline void MP3GetLastFrameInfo(MP3Decoder* decoder, MP3FrameInfo* info) { call<kDecoderFrameInfo>(decoder, info); }
// Releases the calling image's instance.
inline void xmp3_FreeBuffers() { call<kDecoderFree>(); }

/* lights and vibration */
inline void set_light(int device, int level) { call<0x08>(device, 1, level, 0); }
inline void vibra_signal(int signal) { call<0x32>(1, 0, 0, signal, 0); }

/* calls */
// Nonzero while a call rings or is in progress.
inline int call_in_progress() { return static_cast<int>(call<0x6E>()); }

/* key hook */
using KeyHook = int (*)(int code, int event);
inline void add_keyhook(KeyHook hook) { call<0x12B>(hook); }
inline void remove_keyhook(KeyHook hook) { call<0x12D>(hook); }

}  // namespace fw
