#include "phonesim/sound/ima_decoder.h"

namespace phonesim {

namespace {

// The published IMA ADPCM tables. The emulator keeps its own copy rather than the deliverable's, so that a fault
// in the encoder's tables shows in what the player plays.
constexpr std::int16_t kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// The difference is summed from the halved steps, as the encoder forms it, so that the decoder's predictor follows
// the encoder's exactly. (ffmpeg rounds it as one product, (2 * magnitude + 1) * step / 8, and so drifts from the
// encoder by a few units within a block.)
std::int16_t decode(unsigned code, int& predictor, int& index) {
  const int step = kSteps[index];
  int diff = step >> 3;
  if (code & 4) diff += step;
  if (code & 2) diff += step >> 1;
  if (code & 1) diff += step >> 2;
  predictor += (code & 8) ? -diff : diff;
  if (predictor > 32767) predictor = 32767;
  if (predictor < -32768) predictor = -32768;
  index += kIndexChange[code & 7];
  if (index < 0) index = 0;
  if (index > 88) index = 88;
  return static_cast<std::int16_t>(predictor);
}

}  // namespace

void decode_ima_block(const std::uint8_t* block, std::int16_t* samples) {
  int predictor = static_cast<std::int16_t>(block[0] | (block[1] << 8));
  // A block whose index byte is out of range is taken at the nearest step, as a player that does not crash would.
  int index = block[2] > 88 ? 88 : block[2];
  samples[0] = static_cast<std::int16_t>(predictor);
  std::size_t out = 1;
  for (std::size_t i = 4; i < kImaBlockBytes; ++i) {
    samples[out++] = decode(block[i] & 0x0F, predictor, index);
    samples[out++] = decode(block[i] >> 4, predictor, index);
  }
}

}  // namespace phonesim
