// ringtone_convert FILE: converts an MP3 file into ring blocks the way Tolvane's refills do (the same decoder,
// input buffer, GetSound and encoder, one half of the ring at a time) until the input ends, and prints the number of
// blocks and a hash of their bytes, so that a faster build can be checked to write the same bytes.
//
// The stream runs in-process on a phone whose card is the file's folder, as the desk's Tolvane does: every service
// it calls, the decoder's included, goes through the phone's door and its checks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "phonesim/core/phone.h"
#include "phonesim/sound/sound.h"
#include "ringtone_player/ima_adpcm.h"
#include "ringtone_player/streaming.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ringtone_convert FILE\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::absolute(argv[1]);
  phonesim::Phone::Options options;
  options.disk4 = file.parent_path().string();
  phonesim::Phone phone(options);
  phone.log.set_quiet(true);
  phonesim::register_decoder_services(phone);
  using namespace tolvane;
  const std::string path = "4:\\" + file.filename().string();
  if (path.size() >= sizeof filename) {
    std::fprintf(stderr, "ringtone_convert: %s: the name is too long for the phone\n", argv[1]);
    return 1;
  }
  std::strcpy(filename, path.c_str());
  AllocateStreamBuffers();
  if (!imabuff || !wave || !MP3Buf) {
    std::fprintf(stderr, "ringtone_convert: no memory for the stream's buffers\n");
    return 1;
  }
  std::uint8_t* ring = imabuff + kHeaderBytes;
  Mp3Init();
  // A file that could not be read, or holds no frame, would stream silence quickly: no figure for that.
  if (MP3EOF) {
    std::fprintf(stderr, "ringtone_convert: %s: no MPEG audio read from it\n", argv[1]);
    return 1;
  }
  std::uint64_t blocks = 0, hash = 1469598103934665603ull;  // FNV-1a, a word at a time
  for (std::size_t half = 0; !MP3EOF; half ^= 1) {
    std::uint8_t* start = ring + half * kHalfBytes;
    fill_blocks(ring, half * kHalfBytes, (half + 1) * kHalfBytes);
    for (std::size_t i = 0; i < kHalfBytes; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, start + i, sizeof word);
      hash = (hash ^ word) * 1099511628211ull;
    }
    blocks += kHalfBytes / kBlockBytes;
  }
  FreeMp3();
  FreeStreamBuffers();
  std::printf("%llu blocks at %u Hz, hash %016llx\n", static_cast<unsigned long long>(blocks), samplerate,
              static_cast<unsigned long long>(hash));
  return 0;
}
