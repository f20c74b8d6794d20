// The decoder on the phone: one of the platform's interfaces, reached through the firmware door.
#include "frame/services_sound.h"
#include "ringtone_player/mp3_decoder.h"

namespace tolvane {

MP3Decoder* xmp3_AllocateBuffers() { return reinterpret_cast<MP3Decoder*>(fw::call<fw::kDecoderAllocate>()); }

void xmp3_FreeBuffers() { fw::call<fw::kDecoderFree>(); }

int MP3FindSyncWord(const std::uint8_t* buffer, int count) {
  return static_cast<int>(fw::call<fw::kDecoderFindSync>(buffer, count));
}

int MP3Decode(MP3Decoder* decoder, const std::uint8_t** input, int* bytes_left, std::int16_t* output, int unused) {
  return static_cast<int>(fw::call<fw::kDecoderDecode>(decoder, input, bytes_left, output, unused));
}

void MP3GetLastFrameInfo(MP3Decoder* decoder, MP3FrameInfo* info) {
  fw::call<fw::kDecoderFrameInfo>(decoder, info);
}

}  // namespace tolvane
