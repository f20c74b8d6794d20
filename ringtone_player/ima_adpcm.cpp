#include "ringtone_player/ima_adpcm.h"

namespace tolvane {

namespace {

// The published IMA ADPCM tables: 89 quantiser steps and the index change for each 3-bit magnitude.
constexpr std::int16_t kStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::int8_t kIndexTable[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kLowest = -32767;
// After a sample in a high nibble the predictor stops one lower, at 32 766: the ring images have always been made
// so, and the player is known to take them.
constexpr int kHighestLow = 32767;
constexpr int kHighestHigh = 32766;

// One sample: its 4-bit code; `predictor` and `index` move on. Written without data-dependent branches, since the
// encoder runs inside every refill right after the decoder.
inline unsigned encode(int sample, int& predictor, int& index, int highest) {
  int step = kStepTable[index];
  int diff = sample - predictor;
  const int negative = diff >> 31;  // all ones when negative
  const unsigned sign = static_cast<unsigned>(negative) & 8u;
  diff = (diff ^ negative) - negative;
  int vpdiff = step >> 3;
  unsigned code = sign;
  for (unsigned bit = 4; bit != 0; bit >>= 1) {
    const int take = -static_cast<int>(diff >= step);
    code |= bit & static_cast<unsigned>(take);
    diff -= step & take;
    vpdiff += step & take;
    step >>= 1;
  }
  predictor += (vpdiff ^ negative) - negative;
  predictor = predictor < kLowest ? kLowest : predictor > highest ? highest : predictor;
  index += kIndexTable[code & 7];
  index = index < 0 ? 0 : index > 88 ? 88 : index;
  return code;
}

}  // namespace

void ImaCodeBlock(const std::int16_t* samples, std::uint8_t* out, std::int16_t& ima_step) {
  int predictor = samples[0];
  int index = ima_step;
  out[0] = static_cast<std::uint8_t>(predictor & 0xFF);
  out[1] = static_cast<std::uint8_t>((predictor >> 8) & 0xFF);
  out[2] = static_cast<std::uint8_t>(ima_step & 0xFF);
  out[3] = 0;
  for (std::size_t i = 4, s = 1; i < kBlockBytes; ++i, s += 2) {
    const unsigned low = encode(samples[s], predictor, index, kHighestLow);
    const unsigned high = encode(samples[s + 1], predictor, index, kHighestHigh);
    out[i] = static_cast<std::uint8_t>(low | (high << 4));
  }
  ima_step = static_cast<std::int16_t>(index);
}

}  // namespace tolvane
