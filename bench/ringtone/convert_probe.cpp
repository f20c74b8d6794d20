// RingtoneConvert PATH: converts the MP3 file at PATH into ring blocks the way Tolvane's refills do (the same
// input buffer, GetSound and encoder, one half of the ring at a time) until the input ends, and writes the number
// of blocks, the rate and a hash of their bytes into 0:\ringtone.txt, so that a faster build can be checked to
// write the same bytes. It is an image placed by phonesim, as Tolvane is, so that what is measured is Tolvane's
// own path: its globals in an image, its buffers in the firmware's heap, the decoder behind the door.
#include <cstdint>

#include "frame/resident.h"
#include "frame/services.h"
#include "ringtone_player/ima_adpcm.h"
#include "ringtone_player/streaming.h"

namespace {

// Appends `value` in `base` (10 or 16) with at least `digits` digits.
char* put_number(char* out, std::uint64_t value, unsigned base, int digits = 1) {
  char reversed[24];
  int count = 0;
  do {
    reversed[count++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0 || count < digits);
  while (count > 0) *out++ = reversed[--count];
  return out;
}

char* put_text(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

}  // namespace

FRAME_MAIN(const char*, const char* path) {
  using namespace tolvane;
  if (!path || fw::strlen(path) >= sizeof filename) return 2;
  fw::strcpy(filename, path);
  AllocateStreamBuffers();
  if (!imabuff || !wave || !MP3Buf) return 3;
  std::uint8_t* ring = imabuff + kHeaderBytes;
  Mp3Init();
  // A file that could not be read, or holds no frame, streams silence at once: nothing to measure.
  if (MP3EOF) return 4;
  std::uint64_t blocks = 0, hash = 1469598103934665603ull;  // FNV-1a, a word at a time
  for (std::size_t half = 0; !MP3EOF; half ^= 1) {
    const std::uint8_t* start = ring + half * kHalfBytes;
    fill_blocks(ring, half * kHalfBytes, (half + 1) * kHalfBytes);
    for (std::size_t i = 0; i < kHalfBytes; i += 8) {
      std::uint64_t word = 0;
      for (int b = 7; b >= 0; --b) word = (word << 8) | start[i + b];
      hash = (hash ^ word) * 1099511628211ull;
    }
    blocks += kHalfBytes / kBlockBytes;
  }
  FreeMp3();
  FreeStreamBuffers();
  char line[96];
  char* end = put_number(line, blocks, 10);
  end = put_text(end, " blocks at ");
  end = put_number(end, samplerate, 10);
  end = put_text(end, " Hz, hash ");
  end = put_number(end, hash, 16, 16);
  unsigned err = 0;
  const int file = fw::fopen("0:\\ringtone.txt", fw::kOpenCreateTruncate, fw::kModeWrite, &err);
  if (file < 0) return 5;
  fw::fwrite(file, line, static_cast<std::size_t>(end - line), &err);
  fw::fclose(file, &err);
  // Not 0: the loader frees an image whose main leaves nothing behind.
  return 1;
}
