// ringtone_convert FILE: converts an MP3 file into ring blocks the way Tolvane's refills do (the same decoder,
// input buffer, GetSound and encoder, one half of the ring at a time) until the input ends, and prints the number of
// blocks and a hash of their bytes, so that a faster build can be checked to write the same bytes.
//
// The firmware here is the bench's own: the few file and memory services the stream calls, straight on the host, so
// that what is measured is the stream and not the emulator.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/services.h"
#include "ringtone_player/ima_adpcm.h"
#include "ringtone_player/streaming.h"

namespace {
std::string host_file;
}

extern "C" fw::word fw_door(unsigned number, const fw::word* a, unsigned) {
  switch (number) {
    case 0x0A: return static_cast<fw::word>(static_cast<std::intptr_t>(::open(host_file.c_str(), O_RDONLY)));
    case 0x0B: return static_cast<fw::word>(::read(static_cast<int>(a[0]), reinterpret_cast<void*>(a[1]), a[2]));
    case 0x0D: return static_cast<fw::word>(::close(static_cast<int>(a[0])));
    case 0x14: return reinterpret_cast<fw::word>(std::malloc(a[0]));
    case 0x15: std::free(reinterpret_cast<void*>(a[0])); return 0;
    case 0x11D: std::memset(reinterpret_cast<void*>(a[0]), 0, a[1]); return 0;
    case 0x11E: std::memmove(reinterpret_cast<void*>(a[0]), reinterpret_cast<void*>(a[1]), a[2]); return 0;
  }
  std::fprintf(stderr, "ringtone_convert: service 0x%X is not the stream's\n", number);
  std::exit(3);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ringtone_convert FILE\n");
    return 2;
  }
  host_file = argv[1];
  using namespace tolvane;
  std::strcpy(filename, "4:\\Music\\ring.mp3");
  AllocateStreamBuffers();
  std::uint8_t* ring = imabuff + kHeaderBytes;
  Mp3Init();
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
